#include "exportfiledialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>

#include "settingspath.h"

namespace {

const char* const kGroup = "ExportOptions";

// Gap between the file controls and the panel that the height change of
// showing or hiding the options accounts for.
constexpr int kPanelGap = 6;

} // namespace

ExportFileDialog::ExportFileDialog(QWidget* parent)
    : QFileDialog(parent, tr("Export Data As"), QString(),
                  tr("Spreadsheet files (*.csv);;Matlab files (*.mat);;Any files (*)"))
{
    // A desktop's own dialog has no grid layout to extend; the options panel
    // needs Qt's widget-based dialog.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    buildOptions();

    connect(detailsButton, &QPushButton::clicked, this, &ExportFileDialog::showDetails);
    connect(spreadsheetButton, &QRadioButton::toggled, this, &ExportFileDialog::showDelimiter);

    auto* grid = qobject_cast<QGridLayout*>(layout());
    const int row = grid->rowCount();
    grid->addWidget(detailsButton, row, grid->columnCount() - 1);
    grid->addWidget(optionsBox, row + 1, 0, 1, grid->columnCount());

    readSettings(QString());
    showDelimiter();
}

ExportFileDialog::~ExportFileDialog()
{
    if (writesOnDestruction)
        writeSettings(QString());
}

void ExportFileDialog::buildOptions()
{
    optionsBox = new QGroupBox(tr("Export Options"), this);
    optionsBox->setObjectName(QStringLiteral("optionsBox"));
    auto* column = new QVBoxLayout(optionsBox);
    column->setSpacing(6);
    column->setContentsMargins(11, 11, 11, 11);

    QFont boxFont;
    boxFont.setPointSize(10);
    boxFont.setWeight(QFont::Normal);
    auto makeBox = [&](QCheckBox*& box, const QString& text, const char* name) {
        box = new QCheckBox(text, optionsBox);
        box->setObjectName(QString::fromLatin1(name));
        box->setFont(boxFont);
        column->addWidget(box);
    };
    makeBox(headerBox, tr("Header"), "headerBox");
    makeBox(iedfTraceBox, tr("IEDF Trace"), "iedfTraceBox");
    makeBox(ivTraceBox, tr("IV Trace"), "ivTraceBox");
    makeBox(resultsBox, tr("Results"), "resultsBox");
    makeBox(averageBox, tr("Average"), "averageBox");

    auto* formatLabel = new QLabel(tr("File Format"), optionsBox);
    formatLabel->setObjectName(QStringLiteral("formatLabel"));
    column->addWidget(formatLabel);

    auto* formats = new QGridLayout();
    formats->setSpacing(6);
    spreadsheetButton = new QRadioButton(tr("Spreadsheet"), optionsBox);
    spreadsheetButton->setObjectName(QStringLiteral("spreadsheetButton"));
    matButton = new QRadioButton(tr("mat"), optionsBox);
    matButton->setObjectName(QStringLiteral("matButton"));
    auto* delimiterLabel = new QLabel(tr("Delimiter"), optionsBox);
    delimiterLabel->setObjectName(QStringLiteral("delimiterLabel"));
    delimiterEdit = new QLineEdit(optionsBox);
    delimiterEdit->setObjectName(QStringLiteral("delimiterEdit"));
    formats->addItem(new QSpacerItem(48, 16, QSizePolicy::Fixed, QSizePolicy::Minimum), 0, 0, 3, 1);
    formats->addWidget(spreadsheetButton, 0, 1, 1, 4);
    formats->addItem(new QSpacerItem(18, 16, QSizePolicy::Fixed, QSizePolicy::Minimum), 1, 1);
    formats->addWidget(delimiterLabel, 1, 2);
    formats->addWidget(delimiterEdit, 1, 3);
    formats->addItem(new QSpacerItem(18, 23, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 4);
    formats->addWidget(matButton, 2, 1, 1, 4);
    column->addLayout(formats);

    detailsButton = new QPushButton(tr("Show Options"), this);
    detailsButton->setObjectName(QStringLiteral("detailsButton"));
    detailsButton->setCheckable(true);
    detailsButton->setChecked(false);
}

bool ExportFileDialog::header() const
{
    return headerBox->isChecked();
}

bool ExportFileDialog::results() const
{
    return resultsBox->isChecked();
}

bool ExportFileDialog::average() const
{
    return averageBox->isChecked();
}

bool ExportFileDialog::iedfTrace() const
{
    return iedfTraceBox->isChecked();
}

bool ExportFileDialog::ivTrace() const
{
    return ivTraceBox->isChecked();
}

bool ExportFileDialog::formatSpreadsheet() const
{
    return spreadsheetButton->isChecked();
}

QString ExportFileDialog::delimiter() const
{
    return delimiterEdit->text();
}

void ExportFileDialog::showDelimiter()
{
    delimiterEdit->setEnabled(spreadsheetButton->isChecked());
}

void ExportFileDialog::applyDetailsState()
{
    const bool shown = detailsButton->isChecked();
    optionsBox->setVisible(shown);
    detailsButton->setText(shown ? tr("Hide Options") : tr("Show Options"));
}

void ExportFileDialog::showDetails()
{
    // Showing the panel makes the layout stretch a dialog that sits near its
    // minimum height at once; reckoning from the height after that would
    // count the panel twice and hiding it would not give the height back.
    const int before = height();
    applyDetailsState();
    fitPanel(detailsButton->isChecked(), before);
}

void ExportFileDialog::fitPanel(bool shown, int fromHeight)
{
    const int panel = optionsBox->sizeHint().height() + kPanelGap;
    int newHeight = 0;
    if (shown) {
        newHeight = heightWithPanelShown(fromHeight, panel, tallestHeight());
        panelAdded = newHeight - fromHeight;
        if (newHeight > maximumHeight())
            setMaximumHeight(newHeight);
    } else {
        newHeight = heightWithPanelHidden(fromHeight, panel, panelAdded);
        panelAdded = -1;
        if (newHeight < minimumHeight())
            setMinimumHeight(newHeight);
    }
    resize(width(), newHeight);
    fitScreen();
}

int ExportFileDialog::tallestHeight() const
{
    const int titleBar = frameGeometry().height() - height();
    return screen()->availableGeometry().height() - titleBar;
}

void ExportFileDialog::fitScreen()
{
    // A dialog never sized takes its size and place when it is first shown.
    if (!testAttribute(Qt::WA_Resized))
        return;
    const int fitting = heightFitted(height(), tallestHeight());
    if (fitting != height())
        resize(width(), fitting);
    const QRect available = screen()->availableGeometry();
    const int below = frameGeometry().bottom() - available.bottom();
    if (below > 0)
        move(x(), std::max(available.top(), y() - below));
}

void ExportFileDialog::writeSettings(QString fileName)
{
    QSettings settings(settingsFilePath(fileName), QSettings::IniFormat);
    writeSettings(settings);
}

void ExportFileDialog::writeSettings(QSettings& settings)
{
    settings.beginGroup(kGroup);
    settings.setValue("geometry", saveGeometry());
    settings.setValue("header", headerBox->isChecked());
    settings.setValue("results", resultsBox->isChecked());
    settings.setValue("average", averageBox->isChecked());
    settings.setValue("iedfTrace", iedfTraceBox->isChecked());
    settings.setValue("ivTrace", ivTraceBox->isChecked());
    settings.setValue("formatMatlab", matButton->isChecked());
    settings.setValue("formatSpreadsheet", spreadsheetButton->isChecked());
    settings.setValue("delimiter", delimiterEdit->text());
    settings.setValue("detailsBtn", detailsButton->isChecked());
    settings.endGroup();
}

void ExportFileDialog::readSettings(QString fileName)
{
    // A data file carries a copy of the options for the record only; the
    // dialog keeps the choices of this installation.
    if (!namesSettingsFile(fileName))
        return;
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    settings.beginGroup(kGroup);
    const bool panelWasShown = detailsButton->isChecked();
    const int heightBefore = height();
    const bool restored = settings.contains("geometry") && restoreGeometry(settings.value("geometry").toByteArray());
    if (restored)
        panelAdded = -1;
    headerBox->setChecked(settings.value("header", true).toBool());
    resultsBox->setChecked(settings.value("results", true).toBool());
    averageBox->setChecked(settings.value("average", true).toBool());
    iedfTraceBox->setChecked(settings.value("iedfTrace", true).toBool());
    ivTraceBox->setChecked(settings.value("ivTrace", false).toBool());
    const bool matlab = settings.value("formatMatlab", false).toBool();
    const bool spreadsheet = settings.value("formatSpreadsheet", true).toBool();
    // Exclusive radio buttons refuse to uncheck the checked one; a file
    // that names neither format must leave neither checked.
    spreadsheetButton->setAutoExclusive(false);
    matButton->setAutoExclusive(false);
    matButton->setChecked(matlab && !spreadsheet);
    spreadsheetButton->setChecked(spreadsheet);
    spreadsheetButton->setAutoExclusive(true);
    matButton->setAutoExclusive(true);
    delimiterEdit->setText(settings.value("delimiter", QStringLiteral(";")).toString());
    detailsButton->setChecked(settings.value("detailsBtn", false).toBool());
    settings.endGroup();
    applyDetailsState();
    // A stored geometry was taken together with the stored panel state and
    // stands. Without one (the defaults file has none) the height follows
    // the panel as a click on the button would have it, or a dialog sized
    // for the panel would keep that height without it and grow by the panel
    // again at the next click. A dialog not sized yet gets its size from its
    // layout when it is first shown.
    if (!restored && testAttribute(Qt::WA_Resized) && detailsButton->isChecked() != panelWasShown)
        fitPanel(detailsButton->isChecked(), heightBefore);
    fitScreen();
}

int ExportFileDialog::heightWithPanelShown(int height, int panel, int tallest)
{
    return std::max(height, std::min(height + panel, tallest));
}

int ExportFileDialog::heightWithPanelHidden(int height, int panel, int added)
{
    return height - (added >= 0 ? added : panel);
}

int ExportFileDialog::heightFitted(int height, int tallest)
{
    return std::min(height, tallest);
}
