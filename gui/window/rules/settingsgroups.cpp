#include "settingsgroups.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QValidator>

#include "appconstants.h"
#include "settingspath.h"
#include "automaticsweep.h"
#include "ui_mainwin.h"
#include "mirrorpairs.h"
#include "rangeandscantype.h"
#include "RaftonCntrl.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace settingsgroups {

namespace {

const char* const kMainWinGroup = "MainWin";
const char* const kHeaderGroup = "Header";
const char* const kControlsDescribeTraces = "controlsDescribeTraces";

// The key's widget by object name and by form member, written once so the
// two cannot disagree.
#define FORM_OBJECT(member) #member, [](const Ui_MainWinClass& ui) -> QObject* { return ui.member; }

std::vector<Key> buildKeys()
{
    constexpr bool data = true;
    constexpr bool confOnly = false;
    const QVariant current;
    return {
        {"geometry", "", nullptr, Kind::WindowGeometry, current, confOnly},
        {"windowState", "", nullptr, Kind::WindowState, current, confOnly},
        {"standardLayout", FORM_OBJECT(actionStandard), Kind::Action, true, confOnly},
        {"fullScreenMode", FORM_OBJECT(actionMaximize_Graph), Kind::Action, false, confOnly},
        {"advancedMode", "", nullptr, Kind::HiddenAction, false, confOnly},
        {"bottomStButton_1", FORM_OBJECT(bottomStButton_1), Kind::Button, true, confOnly},
        {"bottomStButton_2", FORM_OBJECT(bottomStButton_2), Kind::Button, false, confOnly},
        {"bottomStButton_3", FORM_OBJECT(bottomStButton_3), Kind::Button, false, confOnly},
        {"vaSweepEnButton", FORM_OBJECT(vaSweepEnButton), Kind::Button, true, data},
        {"vaStartSpin", FORM_OBJECT(vaStartSpin), Kind::DoubleSpin, 0.0, data},
        {"vaStepSpin", FORM_OBJECT(vaStepSpin), Kind::DoubleSpin, 1.0, data},
        {"vaEndSpin", FORM_OBJECT(vaEndSpin), Kind::DoubleSpin, 30.0, data},
        {"vbSweepEnButton", FORM_OBJECT(vbSweepEnButton), Kind::Button, false, data},
        {"vbStartSpin", FORM_OBJECT(vbStartSpin), Kind::DoubleSpin, -5.0, data},
        {"vbStepSpin", FORM_OBJECT(vbStepSpin), Kind::DoubleSpin, 1.0, data},
        {"vbEndSpin", FORM_OBJECT(vbEndSpin), Kind::DoubleSpin, -5.0, data},
        {"vcSweepEnButton", FORM_OBJECT(vcSweepEnButton), Kind::Button, false, data},
        {"vcStartSpin", FORM_OBJECT(vcStartSpin), Kind::DoubleSpin, -60.0, data},
        {"vcStepSpin", FORM_OBJECT(vcStepSpin), Kind::DoubleSpin, 1.0, data},
        {"vcEndSpin", FORM_OBJECT(vcEndSpin), Kind::DoubleSpin, -60.0, data},
        {"doubleScanEnButton", FORM_OBJECT(doubleScanEnButton), Kind::Button, false, data},
        {"syncScanEnButton", FORM_OBJECT(syncScanEnButton), Kind::Button, false, data},
        {"vaDefSpin", FORM_OBJECT(vaDefSpin), Kind::DoubleSpin, 0.0, data},
        {"vbDefSpin", FORM_OBJECT(vbDefSpin), Kind::DoubleSpin, 0.0, data},
        {"vcDefSpin", FORM_OBJECT(vcDefSpin), Kind::DoubleSpin, 0.0, data},
        {"delaysAutoButton", FORM_OBJECT(delaysAutoButton), Kind::Button, false, data},
        {"zsdSpin", FORM_OBJECT(zsdSpin), Kind::IntSpin, 1000000, confOnly},
        {"fsdSpin", FORM_OBJECT(fsdSpin), Kind::IntSpin, 100000, data},
        {"nsdSpin", FORM_OBJECT(nsdSpin), Kind::IntSpin, 40000, data},
        {"ivdSpin", FORM_OBJECT(ivdSpin), Kind::IntSpin, 10, confOnly},
        {"smplPerStepSpin", FORM_OBJECT(smplPerStepSpin), Kind::IntSpin, 1000, data},
        {"fluxIonConstant", FORM_OBJECT(fluxIonConstant), Kind::Text, QStringLiteral("1.45175117E6"), data},
        {"trmAvgEnButton", FORM_OBJECT(trmAvgEnButton), Kind::Button, true, data},
        {"dcBiasSpin", FORM_OBJECT(dcBiasSpin), Kind::DoubleSpin, 0.0, data},
        {"ionEnergyRangeSpin", FORM_OBJECT(ionEnergyRangeSpin), Kind::DoubleSpin, 50.0, data},
        {"energyResolutionSpin", FORM_OBJECT(energyResolutionSpin), Kind::DoubleSpin, 1.0, data},
        {"runScanSpin", FORM_OBJECT(runScanSpin), Kind::IntSpin, 10, data},
        {"syncEdgeSelectionButton", FORM_OBJECT(syncEdgeSelectionButton), Kind::Button, true, data},
        {"syncResSpin", FORM_OBJECT(syncResSpin), Kind::DoubleSpin, 50.0, data},
        {"syncAcqStartSpin", FORM_OBJECT(syncAcqStartSpin), Kind::IntSpin, 0, data},
        {"syncAcqEndSpin", FORM_OBJECT(syncAcqEndSpin), Kind::IntSpin, 0, data},
        {"syncDelaySpin", FORM_OBJECT(syncDelaySpin), Kind::IntSpin, 0, data},
        {"measuringRange", FORM_OBJECT(mRangeButton_0), Kind::MeasuringRange, 0, data},
        {"mVoltageSwitchButton", FORM_OBJECT(mVoltageSwitchButton), Kind::Button, true, data},
    };
}

#undef FORM_OBJECT

// Whether a line edit's validator, if it has one, takes `text` as a whole.
bool acceptedBy(const QLineEdit* edit, const QString& text)
{
    const QValidator* validator = edit->validator();
    if (!validator)
        return true;
    QString copy = text;
    int pos = 0;
    return validator->validate(copy, pos) == QValidator::Acceptable;
}

// A line edit's text as it stands once its edit ends: a text its validator
// refuses (an edit under way, an exponent past the range) gives way to what
// the validator's fixup puts back, so no file keeps a value the program
// never used.
QString endedText(const QLineEdit* edit)
{
    QString text = edit->text();
    if (!acceptedBy(edit, text))
        edit->validator()->fixup(text);
    return text;
}

// The state a key stores, read from its control; invalid for the window's
// own keys.
QVariant stateOf(const Key& key, const Ui_MainWinClass& ui)
{
    QObject* object = key.object ? key.object(ui) : nullptr;
    switch (key.kind) {
    case Kind::Action:
        return static_cast<QAction*>(object)->isChecked();
    case Kind::Button:
        return static_cast<QAbstractButton*>(object)->isChecked();
    case Kind::DoubleSpin:
        return static_cast<QDoubleSpinBox*>(object)->value();
    case Kind::IntSpin:
        return static_cast<QSpinBox*>(object)->value();
    case Kind::Text:
        return endedText(static_cast<QLineEdit*>(object));
    case Kind::MeasuringRange:
        return int(rangeandscantype::measuringRange(ui.mRangeButton_0->isChecked(), ui.mRangeButton_1->isChecked(),
                                                ui.mRangeButton_2->isChecked()));
    case Kind::WindowGeometry:
    case Kind::WindowState:
    case Kind::HiddenAction:
        break;
    }
    return QVariant();
}

std::optional<int> storedInt(const QVariant& stored)
{
    bool ok = false;
    const qlonglong value = stored.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    // Beyond int the spin boxes clamp anyway; only the conversion must not wrap.
    return int(std::clamp<qlonglong>(value, INT_MIN, INT_MAX));
}

// A stored value in the form its control takes, or nothing when the key is
// missing or its number is not a finite number.
std::optional<QVariant> usableValue(Kind kind, const QVariant& stored)
{
    if (!stored.isValid())
        return std::nullopt;
    switch (kind) {
    case Kind::WindowGeometry:
    case Kind::WindowState:
        return stored.toByteArray();
    case Kind::HiddenAction:
    case Kind::Action:
    case Kind::Button:
        return stored.toBool();
    case Kind::DoubleSpin: {
        bool ok = false;
        const double value = stored.toDouble(&ok);
        if (!ok || !std::isfinite(value))
            return std::nullopt;
        return value;
    }
    case Kind::IntSpin:
    case Kind::MeasuringRange:
        if (const std::optional<int> value = storedInt(stored))
            return *value;
        return std::nullopt;
    case Kind::Text:
        return stored.toString();
    }
    return std::nullopt;
}

// An action in an exclusive group: the group learns of a check only through
// the action's signals, so a silent check is announced by adding the action
// to its group again, which makes it the group's checked action.
void setActionChecked(QAction* action, bool checked)
{
    {
        const QSignalBlocker blocker(action);
        action->setChecked(checked);
    }
    QActionGroup* group = action->actionGroup();
    if (group && checked) {
        const QSignalBlocker blocker(action);
        group->removeAction(action);
        group->addAction(action);
    }
}

// An auto-exclusive button unchecks its checked sibling itself, so the
// siblings are silenced too.
void setButtonChecked(QAbstractButton* button, bool checked)
{
    std::vector<QSignalBlocker> blockers;
    blockers.emplace_back(button);
    if (button->autoExclusive() && button->parentWidget()) {
        for (QAbstractButton* sibling :
             button->parentWidget()->findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly)) {
            // A second blocker on one object would unblock it in the wrong order.
            if (sibling != button)
                blockers.emplace_back(sibling);
        }
    }
    button->setChecked(checked);
}

// The ion energy range is restored after the DC bias: its limit must be the
// one the restored bias leaves under grid 2's highest start voltage, not the
// one of the bias the restore replaced, or a stored range would be cut.
void fitIonEnergyRangeToBias(Ui_MainWinClass& ui)
{
    const QSignalBlocker blocker(ui.ionEnergyRangeSpin);
    ui.ionEnergyRangeSpin->setMaximum(automaticsweep::maxIonEnergyRange(ui.vaStartSpin->maximum(), ui.dcBiasSpin->value()));
}

void apply(const Key& key, Ui_MainWinClass& ui, const QVariant& value)
{
    QObject* object = key.object ? key.object(ui) : nullptr;
    switch (key.kind) {
    case Kind::Action: {
        auto* action = static_cast<QAction*>(object);
        setActionChecked(action, value.toBool());
        // The manual layout is the automatic one's other half.
        if (action == ui.actionStandard)
            setActionChecked(ui.actionAdvanced, !value.toBool());
        break;
    }
    case Kind::Button:
        setButtonChecked(static_cast<QAbstractButton*>(object), value.toBool());
        break;
    case Kind::DoubleSpin: {
        auto* spin = static_cast<QDoubleSpinBox*>(object);
        {
            const QSignalBlocker blocker(spin);
            spin->setValue(value.toDouble());
        }
        if (spin == ui.dcBiasSpin)
            fitIonEnergyRangeToBias(ui);
        break;
    }
    case Kind::IntSpin: {
        auto* spin = static_cast<QSpinBox*>(object);
        const QSignalBlocker blocker(spin);
        spin->setValue(value.toInt());
        break;
    }
    case Kind::Text: {
        auto* edit = static_cast<QLineEdit*>(object);
        const QSignalBlocker blocker(edit);
        edit->setText(value.toString());
        break;
    }
    case Kind::MeasuringRange: {
        QAbstractButton* const buttons[] = {ui.mRangeButton_0, ui.mRangeButton_1, ui.mRangeButton_2, ui.mRangeButton_3};
        const int range = value.toInt();
        setButtonChecked(buttons[range >= 0 && range <= 2 ? range : 3], true);
        break;
    }
    case Kind::WindowGeometry:
    case Kind::WindowState:
    case Kind::HiddenAction:
        break;
    }
}

QVariant windowValue(const Key& key, const WindowDescription& window)
{
    switch (key.kind) {
    case Kind::WindowGeometry:
        return window.geometry;
    case Kind::WindowState:
        return window.windowState;
    case Kind::HiddenAction:
        return window.advancedMode;
    default:
        return QVariant();
    }
}

} // namespace

FileKind fileKindOf(const QString& fileName)
{
    return namesSettingsFile(fileName) ? FileKind::SettingsFile : FileKind::DataFile;
}

const std::vector<Key>& mainWinKeys()
{
    static const std::vector<Key> keys = buildKeys();
    return keys;
}

void writeSettings(QSettings& settings, FileKind kind, const Ui_MainWinClass& ui, const WindowDescription& window,
                   const DataSetHeader& header)
{
    if (kind == FileKind::DataFile) {
        settings.beginGroup(QString::fromLatin1(kHeaderGroup));
        settings.setValue("deviceName", header.deviceName);
        settings.setValue("date", header.date);
        settings.setValue("softwareVersion", QString::fromLatin1(SOFTWARE_VERSION));
        settings.setValue("apiVersion", QString::fromLatin1(RaftonCntrl::API_VERSION));
        if (!header.controlsDescribeTraces)
            settings.setValue(kControlsDescribeTraces, false);
        settings.endGroup();
    }
    settings.beginGroup(QString::fromLatin1(kMainWinGroup));
    for (const Key& key : mainWinKeys())
        settings.setValue(QString::fromLatin1(key.key), key.object ? stateOf(key, ui) : windowValue(key, window));
    settings.endGroup();
}

ReadResult readSettings(QSettings& settings, FileKind kind, Ui_MainWinClass& ui)
{
    ReadResult result;
    // Read from every file; the settings file is written without the group,
    // so reading it names no data set.
    settings.beginGroup(QString::fromLatin1(kHeaderGroup));
    result.header.deviceName = settings.value("deviceName", QString()).toString();
    result.header.date = settings.value("date", QString()).toString();
    result.header.softwareVersion = settings.value("softwareVersion", QString()).toString();
    result.header.apiVersion = settings.value("apiVersion", QString()).toString();
    settings.endGroup();

    // Compared at the end: a check can uncheck another key's button.
    std::vector<QVariant> before;
    for (const Key& key : mainWinKeys())
        before.push_back(stateOf(key, ui));

    settings.beginGroup(QString::fromLatin1(kMainWinGroup));
    for (const Key& key : mainWinKeys()) {
        if (kind == FileKind::DataFile && !key.fromDataFile)
            continue;
        std::optional<QVariant> value = usableValue(key.kind, settings.value(QString::fromLatin1(key.key)));
        // A text its field refuses counts as missing, like a number that is
        // not finite.
        if (value && key.kind == Kind::Text && !acceptedBy(static_cast<QLineEdit*>(key.object(ui)), value->toString()))
            value.reset();
        // A data file restores what it holds; anything else stays as set,
        // so an autosaved file (which holds no controls) changes nothing.
        if (!value && kind == FileKind::SettingsFile && key.defaultValue.isValid())
            value = key.defaultValue;
        if (!value)
            continue;
        switch (key.kind) {
        case Kind::WindowGeometry:
            result.geometry = value->toByteArray();
            break;
        case Kind::WindowState:
            result.windowState = value->toByteArray();
            break;
        case Kind::HiddenAction:
            result.advancedMode = value->toBool();
            break;
        default:
            apply(key, ui, *value);
            break;
        }
    }
    settings.endGroup();
    for (std::size_t i = 0; i < before.size(); ++i) {
        const Key& key = mainWinKeys()[i];
        if (key.object && stateOf(key, ui) != before[i])
            result.changedKeys << QString::fromLatin1(key.key);
    }

    mirrorpairs::copyAll(ui);

    if (kind == FileKind::SettingsFile) {
        result.afterRead = {
            AfterRead::RestoreWindow,        AfterRead::SetLayout,         AfterRead::ApplyAdvancedMode,
            AfterRead::SetFluxIonConstant,   AfterRead::ReadExportOptions, AfterRead::ApplyProficientControls,
            AfterRead::SetMaxIonEnergyRange, AfterRead::UpdateStatusBar,   AfterRead::PushControllerSettings};
    } else {
        result.afterRead = {AfterRead::SetFluxIonConstant, AfterRead::ApplyProficientControls,
                            AfterRead::SetMaxIonEnergyRange, AfterRead::UpdateStatusBar,
                            AfterRead::PushControllerSettings};
    }
    return result;
}

bool namesSweepOfTraces(QSettings& settings)
{
    if (!settings.childGroups().contains(QString::fromLatin1(kMainWinGroup)))
        return false;
    settings.beginGroup(QString::fromLatin1(kHeaderGroup));
    const bool described = settings.value(kControlsDescribeTraces, true).toBool();
    settings.endGroup();
    return described;
}

} // namespace settingsgroups
