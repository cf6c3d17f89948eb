/*
 * Holds the plot's display settings in widgets and sends them out group by group. makeConnections
 * ties the input widgets to change slots; a slot reads its whole group back from the widgets and
 * emits one signal, so typing, loading and resetting share one path. Signals sent while the
 * constructor loads the settings find no outside receiver yet, so changeAll has to send the full
 * state once the plot is connected. Fixed axis limits need extra care, because the plot can write
 * its own limits into the edits: changeAll and readSettings keep a copy and put it back.
 */
#include "graphdialog.h"

#include <QDoubleValidator>
#include <QLocale>
#include <QSettings>

#include "graphdialogvalues.h"
#include "settingspath.h"

using namespace graphdialogvalues;

namespace {

// writeSettings and readSettings both open this group; with a changed name, settings already
// stored would no longer be found and the fallbacks would apply.
const char* const kGroup = "GraphDialog";

// The pens the dialog sends are placeholders for width, style, cap and
// join; the plot keeps each curve's own colour.
QPen dialogPen(double width, int styleIndex, int capIndex, int joinIndex)
{
    // Qt draws a pen of width 0 one pixel wide whatever the scaling; 0 is also the width that
    // setDefPlotLines and a missing settings key give.
    QPen pen(QBrush(QColor(255, 255, 255, 255), Qt::SolidPattern), width, penStyleFromIndex(styleIndex),
             capStyleFromIndex(capIndex), joinStyleFromIndex(joinIndex));
    return pen;
}

} // namespace

GraphDialog::GraphDialog(QWidget* parent) : QDialog(parent)
{
    // Qt needs this call when the resources sit in a static library, and it has to come before
    // setupUi, which may load icons from them.
    Q_INIT_RESOURCE(veltor);
    ui.setupUi(this);

    // One validator, owned by the dialog, serves all six edits. A line edit holds back
    // editingFinished while its text is not acceptable, so a half-typed "-" sends no limits.
    auto* validator = new QDoubleValidator(-1000000.0, 1000000.0, 6, this);
    // Limits are typed as in the settings and data files, with a decimal
    // point and never a group separator, whatever the desktop's locale.
    QLocale cLocale = QLocale::c();
    cLocale.setNumberOptions(QLocale::RejectGroupSeparator | QLocale::OmitGroupSeparator);
    validator->setLocale(cLocale);
    for (QLineEdit* edit : {ui.minEdit_I, ui.maxEdit_I, ui.minEdit_dI, ui.maxEdit_dI, ui.minEdit_U, ui.maxEdit_U})
        edit->setValidator(validator);

    // Connected before the read, so that the limit edits and the smart-scale box are enabled or
    // disabled as the stored auto-scale state is loaded.
    makeConnections();
    readSettings(QString());
}

GraphDialog::~GraphDialog()
{
    // The widgets are children of the dialog and are deleted by the base class destructor, after
    // this body, so their values can still be read here.
    if (writesOnDestruction)
        writeSettings(QString());
}

void GraphDialog::makeConnections()
{
    for (QLineEdit* edit : {ui.minEdit_I, ui.maxEdit_I, ui.minEdit_dI, ui.maxEdit_dI, ui.minEdit_U, ui.maxEdit_U}) {
        connect(edit, &QLineEdit::editingFinished, this, &GraphDialog::changeScales);
        // Checked means disabled: the limits can be typed only while scaling is fixed.
        connect(ui.autoScaleBox, &QCheckBox::toggled, edit, &QWidget::setDisabled);
    }
    for (QCheckBox* box : {ui.logBoxI, ui.logBoxdI, ui.logBoxU})
        connect(box, &QCheckBox::stateChanged, this, &GraphDialog::changeScalesType);
    connect(ui.autoScaleBox, &QCheckBox::stateChanged, this, &GraphDialog::changeAutoScale);
    // Smart scaling is a variant of auto scaling, so its box opens and closes with the auto-scale
    // box, opposite to the limit edits above.
    connect(ui.autoScaleBox, &QCheckBox::toggled, ui.smartScaleBox, &QWidget::setEnabled);
    connect(ui.smartScaleBox, &QCheckBox::stateChanged, this, &GraphDialog::changeAutoScale);
    for (QCheckBox* box : {ui.enableXBox, ui.enableXMinBox, ui.enableYBox, ui.enableYMinBox})
        connect(box, &QCheckBox::stateChanged, this, &GraphDialog::changeGridEn);
    for (QSpinBox* spin : {ui.bottomSpin, ui.bottomMinSpin, ui.leftSpin, ui.leftMinSpin, ui.rightSpin, ui.rightMinSpin})
        connect(spin, qOverload<int>(&QSpinBox::valueChanged), this, &GraphDialog::changeGridMaxInt);
    for (QComboBox* combo : {ui.lineStyle_I, ui.capStyle_I, ui.joinStyle_I, ui.symbol_I, ui.lineStyle_dI,
                             ui.capStyle_dI, ui.joinStyle_dI, ui.symbol_dI})
        connect(combo, qOverload<int>(&QComboBox::currentIndexChanged), this, &GraphDialog::changePlotLines);
    for (QDoubleSpinBox* spin : {ui.lineWidth_I, ui.lineWidth_dI})
        connect(spin, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &GraphDialog::changePlotLines);
    for (QSpinBox* spin : {ui.symbolSize_I, ui.symbolSize_dI})
        connect(spin, qOverload<int>(&QSpinBox::valueChanged), this, &GraphDialog::changePlotLines);
    for (QCheckBox* box : {ui.fit_I, ui.fit_dI})
        connect(box, &QCheckBox::stateChanged, this, &GraphDialog::changePlotLines);
    connect(ui.antialiasBox, &QCheckBox::stateChanged, this, &GraphDialog::changeAntialiasing);
    // Moving from one button to another toggles both, so one choice can send the method twice.
    for (QRadioButton* radio : {ui.derM1Button, ui.derM2Button, ui.derM3Button, ui.derM4Button, ui.derM5Button})
        connect(radio, &QRadioButton::toggled, this, &GraphDialog::changeDerMethod);
    for (QSpinBox* spin : {ui.remStartPointBox, ui.remEndPointBox})
        connect(spin, qOverload<int>(&QSpinBox::valueChanged), this, &GraphDialog::changeRemPoints);
    connect(ui.buttonDefault, &QPushButton::clicked, this, &GraphDialog::setDefPlotLines);
    connect(ui.buttonClose, &QPushButton::clicked, this, &QWidget::hide);
}

// QDialog::open would make the dialog window-modal; showing it instead leaves the plot usable
// while settings change.
void GraphDialog::open()
{
    show();
}

// Sends every group whether or not it changed, which the widgets' own signals do not do: setting a
// widget to the value it already has emits nothing.
void GraphDialog::changeAll()
{
    // Must be copied before changeAutoScale, whose mode 0 can make the plot overwrite the edits
    // through setScales.
    const QStringList restored = scaleTexts();
    changeAutoScale();
    putStoredLimitsInForce(restored);
    changeScalesType();
    changeDerMethod();
    changeRemPoints();
    changeGridEn();
    changeGridMaxInt();
    changePlotLines();
    changeAntialiasing();
}

// setText does not fire editingFinished, so limits reported by the plot land in the edits without
// being sent back as scalesChanged.
void GraphDialog::setScales(double min_U, double max_U, double min_I, double max_I, double min_dI, double max_dI)
{
    ui.minEdit_U->setText(scaleToText(min_U));
    ui.maxEdit_U->setText(scaleToText(max_U));
    ui.minEdit_I->setText(scaleToText(min_I));
    ui.maxEdit_I->setText(scaleToText(max_I));
    ui.minEdit_dI->setText(scaleToText(min_dI));
    ui.maxEdit_dI->setText(scaleToText(max_dI));
}

// The order is U, I, dI with min before max. putStoredLimitsInForce and the list built in
// readSettings rely on the same positions.
QStringList GraphDialog::scaleTexts() const
{
    return {ui.minEdit_U->text(), ui.maxEdit_U->text(), ui.minEdit_I->text(),
            ui.maxEdit_I->text(), ui.minEdit_dI->text(), ui.maxEdit_dI->text()};
}

void GraphDialog::putStoredLimitsInForce(const QStringList& texts)
{
    // The plot answers a switch to fixed scaling by writing the limits its
    // axes show into the edits: a user who switches freezes the view on the
    // screen. Settings read from a file switch too, but they bring the limits
    // to use, so these go back into the edits and to the plot, and dialog
    // and axes agree.
    if (ui.autoScaleBox->isChecked())
        return;
    // Same order as scaleTexts, so texts[2] goes to min_I. A list shorter than six leaves the
    // remaining edits as they are.
    QLineEdit* const edits[] = {ui.minEdit_U, ui.maxEdit_U, ui.minEdit_I, ui.maxEdit_I, ui.minEdit_dI, ui.maxEdit_dI};
    for (int i = 0; i < texts.size() && i < 6; ++i)
        edits[i]->setText(texts[i]);
    // Needed because the setText calls above do not trigger the slot themselves.
    changeScales();
}

// Each box that changes sends both values, so going from 0 and 0 to 3 and 2 emits (3, 0) first and
// then (3, 2).
void GraphDialog::setRemPoints(int start, int end)
{
    ui.remStartPointBox->setValue(start);
    ui.remEndPointBox->setValue(end);
}

void GraphDialog::changeScales()
{
    // Under auto scaling the texts in the edits are not in force, so they are not sent.
    if (ui.autoScaleBox->isChecked())
        return;
    // An empty or unreadable edit goes out as 0, as scaleFromText turns it into that.
    emit scalesChanged(scaleFromText(ui.minEdit_U->text()), scaleFromText(ui.maxEdit_U->text()),
                       scaleFromText(ui.minEdit_I->text()), scaleFromText(ui.maxEdit_I->text()),
                       scaleFromText(ui.minEdit_dI->text()), scaleFromText(ui.maxEdit_dI->text()));
}

void GraphDialog::changeScalesType()
{
    emit scalesTypeChanged(ui.logBoxU->isChecked(), ui.logBoxI->isChecked(), ui.logBoxdI->isChecked());
}

void GraphDialog::changeAutoScale()
{
    // 0 is fixed scaling, 1 plain auto, 2 smart auto. The smart box counts only while auto is
    // checked: with auto off and smart on, the mode is still 0.
    char mode = 0;
    if (ui.autoScaleBox->isChecked())
        mode = ui.smartScaleBox->isChecked() ? 2 : 1;
    emit autoScalesChanged(mode);
}

void GraphDialog::changeDerMethod()
{
    emit derMethodChanged(checkedDerMethod());
}

// The index matches the button order in readSettings, where the stored number picks the button to
// check.
int GraphDialog::checkedDerMethod() const
{
    const QRadioButton* const first4[] = {ui.derM1Button, ui.derM2Button, ui.derM3Button, ui.derM4Button};
    for (int i = 0; i < 4; ++i) {
        if (first4[i]->isChecked())
            return i;
    }
    // The fifth button is not tested: 4 stands for it and also for the case that no button is
    // checked.
    return 4;
}

void GraphDialog::changeRemPoints()
{
    emit remPointsChanged(ui.remStartPointBox->value(), ui.remEndPointBox->value());
}

void GraphDialog::changeGridEn()
{
    emit gridEnChanged(ui.enableXBox->isChecked(), ui.enableXMinBox->isChecked(), ui.enableYBox->isChecked(),
                       ui.enableYMinBox->isChecked());
}

void GraphDialog::changeGridMaxInt()
{
    emit gridMaxIntChanged(ui.bottomSpin->value(), ui.bottomMinSpin->value(), ui.leftSpin->value(),
                           ui.leftMinSpin->value(), ui.rightSpin->value(), ui.rightMinSpin->value());
}

void GraphDialog::changePlotLines()
{
    // The signal takes the pens by non-const reference, so they have to be named variables that
    // live until the emit returns; a temporary would not bind.
    QPen pen_I = dialogPen(ui.lineWidth_I->value(), ui.lineStyle_I->currentIndex(), ui.capStyle_I->currentIndex(),
                           ui.joinStyle_I->currentIndex());
    QPen pen_dI = dialogPen(ui.lineWidth_dI->value(), ui.lineStyle_dI->currentIndex(),
                            ui.capStyle_dI->currentIndex(), ui.joinStyle_dI->currentIndex());
    const int sizeI = ui.symbolSize_I->value();
    const int sizedI = ui.symbolSize_dI->value();
    // One spin box gives both sides of a symbol, so size 5 goes out as 5 by 5.
    emit plotLinesChanged(pen_I, ui.symbol_I->currentIndex(), QSize(sizeI, sizeI), ui.fit_I->isChecked(), pen_dI,
                          ui.symbol_dI->currentIndex(), QSize(sizedI, sizedI), ui.fit_dI->isChecked());
}

void GraphDialog::changeAntialiasing()
{
    emit antialiasingChanged(ui.antialiasBox->isChecked());
}

// Resets curve styles and antialiasing only; scales, grid, derivative method and removed points
// keep their values. The values equal the fallbacks in readSettings, so a new default belongs in
// both places.
void GraphDialog::setDefPlotLines()
{
    ui.lineStyle_I->setCurrentIndex(0);
    ui.lineWidth_I->setValue(0.0);
    ui.capStyle_I->setCurrentIndex(0);
    ui.joinStyle_I->setCurrentIndex(0);
    ui.symbol_I->setCurrentIndex(0);
    ui.symbolSize_I->setValue(5);
    ui.fit_I->setChecked(false);
    ui.lineStyle_dI->setCurrentIndex(0);
    ui.lineWidth_dI->setValue(0.0);
    ui.capStyle_dI->setCurrentIndex(0);
    ui.joinStyle_dI->setCurrentIndex(0);
    ui.symbol_dI->setCurrentIndex(0);
    ui.symbolSize_dI->setValue(5);
    ui.fit_dI->setChecked(false);
    ui.antialiasBox->setChecked(false);
    // Setters that change a widget have already sent intermediate states. These two calls send the
    // final one, even if the widgets held the defaults before.
    changePlotLines();
    changeAntialiasing();
}

void GraphDialog::writeSettings(QString fileName)
{
    // The local settings object writes pending changes to the file when it is destroyed at the end
    // of this function.
    QSettings settings(settingsFilePath(fileName), QSettings::IniFormat);
    writeSettings(settings);
}

void GraphDialog::writeSettings(QSettings& settings)
{
    // The group is closed again at the end, so a caller's settings object returns at the group
    // level it came with. Each key has its counterpart in readSettings; one renamed only here
    // would be read as its fallback.
    settings.beginGroup(kGroup);
    // Geometry and tab are also written into a data file's settings; it is readSettings that
    // decides whether to use them.
    settings.setValue("geometry", saveGeometry());
    settings.setValue("dialogTab", ui.dialogTab->currentIndex());
    // Limits are stored as numbers rather than as typed text, so an empty edit is saved as 0.
    settings.setValue("min_I", scaleFromText(ui.minEdit_I->text()));
    settings.setValue("max_I", scaleFromText(ui.maxEdit_I->text()));
    settings.setValue("logBoxI", ui.logBoxI->isChecked());
    settings.setValue("min_dI", scaleFromText(ui.minEdit_dI->text()));
    settings.setValue("max_dI", scaleFromText(ui.maxEdit_dI->text()));
    settings.setValue("logBoxdI", ui.logBoxdI->isChecked());
    settings.setValue("min_U", scaleFromText(ui.minEdit_U->text()));
    settings.setValue("max_U", scaleFromText(ui.maxEdit_U->text()));
    settings.setValue("logBoxU", ui.logBoxU->isChecked());
    settings.setValue("autoScale", ui.autoScaleBox->isChecked());
    settings.setValue("smartScale", ui.smartScaleBox->isChecked());
    settings.setValue("gridXMaj", ui.enableXBox->isChecked());
    settings.setValue("gridXMin", ui.enableXMinBox->isChecked());
    settings.setValue("gridYMaj", ui.enableYBox->isChecked());
    settings.setValue("gridYMin", ui.enableYMinBox->isChecked());
    settings.setValue("maxMajBottom", ui.bottomSpin->value());
    settings.setValue("maxMinBottom", ui.bottomMinSpin->value());
    settings.setValue("maxMajLeft", ui.leftSpin->value());
    settings.setValue("maxMinLeft", ui.leftMinSpin->value());
    settings.setValue("maxMajRight", ui.rightSpin->value());
    settings.setValue("maxMinRight", ui.rightMinSpin->value());
    settings.setValue("lineStyle_I", ui.lineStyle_I->currentIndex());
    settings.setValue("lineWidth_I", ui.lineWidth_I->value());
    settings.setValue("capStyle_I", ui.capStyle_I->currentIndex());
    settings.setValue("joinStyle_I", ui.joinStyle_I->currentIndex());
    settings.setValue("symbol_I", ui.symbol_I->currentIndex());
    settings.setValue("symbolSize_I", ui.symbolSize_I->value());
    settings.setValue("fit_I", ui.fit_I->isChecked());
    settings.setValue("lineStyle_dI", ui.lineStyle_dI->currentIndex());
    settings.setValue("lineWidth_dI", ui.lineWidth_dI->value());
    settings.setValue("capStyle_dI", ui.capStyle_dI->currentIndex());
    settings.setValue("joinStyle_dI", ui.joinStyle_dI->currentIndex());
    settings.setValue("symbol_dI", ui.symbol_dI->currentIndex());
    settings.setValue("symbolSize_dI", ui.symbolSize_dI->value());
    settings.setValue("fit_dI", ui.fit_dI->isChecked());
    settings.setValue("antialiasBox", ui.antialiasBox->isChecked());
    settings.setValue("derMethod", checkedDerMethod());
    settings.setValue("remStart", ui.remStartPointBox->value());
    settings.setValue("remEnd", ui.remEndPointBox->value());
    settings.endGroup();
}

// Loads widget by widget, and each widget that changes emits its group at once, so receivers see
// mixed old and new states until the last one is set. Widgets already holding the stored value
// emit nothing.
void GraphDialog::readSettings(QString fileName)
{
    const bool ownFile = namesSettingsFile(fileName);
    QSettings settings(settingsFilePath(fileName), QSettings::IniFormat);
    settings.beginGroup(kGroup);
    // Window placement and page belong to this desktop, not to a data set.
    if (ownFile) {
        // Without a stored geometry the window keeps its present placement.
        if (settings.contains("geometry"))
            restoreGeometry(settings.value("geometry").toByteArray());
        ui.dialogTab->setCurrentIndex(settings.value("dialogTab", 0).toInt());
    }
    // A missing key, text that is no number, and an infinite or NaN value all end up as "0".
    auto scaleText = [&settings](const char* key) {
        return scaleToText(finiteOr(settings.value(key, 0.0).toDouble(), 0.0));
    };
    auto flag = [&settings](const char* key, bool fallback) { return settings.value(key, fallback).toBool(); };
    auto number = [&settings](const char* key, int fallback) { return settings.value(key, fallback).toInt(); };
    auto width = [&settings](const char* key) { return finiteOr(settings.value(key, 0.0).toDouble(), 0.0); };

    // Kept aside: widgets set below may make the plot report its axes into
    // the edits before the read ends.
    const QStringList stored = {scaleText("min_U"), scaleText("max_U"),  scaleText("min_I"),
                                scaleText("max_I"), scaleText("min_dI"), scaleText("max_dI")};
    ui.minEdit_I->setText(stored[2]);
    ui.maxEdit_I->setText(stored[3]);
    ui.logBoxI->setChecked(flag("logBoxI", false));
    ui.minEdit_dI->setText(stored[4]);
    ui.maxEdit_dI->setText(stored[5]);
    ui.logBoxdI->setChecked(flag("logBoxdI", false));
    ui.minEdit_U->setText(stored[0]);
    ui.maxEdit_U->setText(stored[1]);
    ui.logBoxU->setChecked(flag("logBoxU", false));
    // Switching this box off sends mode 0, after which the plot may replace the limits just set;
    // the last call of this function restores them.
    ui.autoScaleBox->setChecked(flag("autoScale", true));
    // If auto was just switched on while this box was still off, mode 1 has gone out already and
    // checking it now sends mode 2.
    ui.smartScaleBox->setChecked(flag("smartScale", true));
    ui.enableXBox->setChecked(flag("gridXMaj", true));
    ui.enableXMinBox->setChecked(flag("gridXMin", true));
    ui.enableYBox->setChecked(flag("gridYMaj", true));
    ui.enableYMinBox->setChecked(flag("gridYMin", true));
    ui.bottomSpin->setValue(number("maxMajBottom", 5));
    ui.bottomMinSpin->setValue(number("maxMinBottom", 5));
    ui.leftSpin->setValue(number("maxMajLeft", 5));
    ui.leftMinSpin->setValue(number("maxMinLeft", 5));
    ui.rightSpin->setValue(number("maxMajRight", 5));
    ui.rightMinSpin->setValue(number("maxMinRight", 5));
    ui.lineStyle_I->setCurrentIndex(number("lineStyle_I", 0));
    ui.lineWidth_I->setValue(width("lineWidth_I"));
    ui.capStyle_I->setCurrentIndex(number("capStyle_I", 0));
    ui.joinStyle_I->setCurrentIndex(number("joinStyle_I", 0));
    ui.symbol_I->setCurrentIndex(number("symbol_I", 0));
    ui.symbolSize_I->setValue(number("symbolSize_I", 5));
    ui.fit_I->setChecked(flag("fit_I", false));
    ui.lineStyle_dI->setCurrentIndex(number("lineStyle_dI", 0));
    ui.lineWidth_dI->setValue(width("lineWidth_dI"));
    ui.capStyle_dI->setCurrentIndex(number("capStyle_dI", 0));
    ui.joinStyle_dI->setCurrentIndex(number("joinStyle_dI", 0));
    ui.symbol_dI->setCurrentIndex(number("symbol_dI", 0));
    ui.symbolSize_dI->setValue(number("symbolSize_dI", 5));
    ui.fit_dI->setChecked(flag("fit_dI", false));
    ui.antialiasBox->setChecked(flag("antialiasBox", false));
    QRadioButton* const methods[] = {ui.derM1Button, ui.derM2Button, ui.derM3Button, ui.derM4Button, ui.derM5Button};
    // derMethodFromIndex keeps the index within the array: a stored 7 or -1 becomes 4 and checks
    // the fifth button.
    methods[derMethodFromIndex(number("derMethod", 4))]->setChecked(true);
    ui.remStartPointBox->setValue(number("remStart", 0));
    ui.remEndPointBox->setValue(number("remEnd", 0));
    settings.endGroup();
    // Comes last, when the auto-scale box has its loaded state; with auto scaling on it changes
    // nothing.
    putStoredLimitsInForce(stored);
}
