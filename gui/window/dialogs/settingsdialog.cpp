/*
 * Holds the preferences in the form's widgets, with no second copy: the accessors read the
 * widgets, so a change counts without an apply step. Signals are connected first, then the stored
 * group is restored, and the destructor writes it back unless that was turned off. Writing and
 * reading name the same keys separately, so a key renamed on one side must be renamed on the
 * other.
 */
#include "settingsdialog.h"

#include <QFileDialog>
#include <QSettings>

#include "settingspath.h"
#include "autosavename.h"
#include "autosaveprefix.h"

namespace {

const char* const kGroup = "Preferences";

} // namespace

AutoSavePrefixValidator::AutoSavePrefixValidator(QObject* parent) : QValidator(parent) {}

// There is no Intermediate answer, so the line edit refuses an offending key or paste at once.
// Each partial text on the way to a prefix must therefore be allowed by itself.
QValidator::State AutoSavePrefixValidator::validate(QString& input, int&) const
{
    return isAutoSavePrefixAllowed(input) ? Acceptable : Invalid;
}

SettingsDialog::SettingsDialog(QWidget* parent) : QDialog(parent)
{
    Q_INIT_RESOURCE(veltor);
    ui.setupUi(this);
    ui.fileEdit->setValidator(new AutoSavePrefixValidator(this));

    connect(ui.autoSaveBox, &QCheckBox::toggled, this, &SettingsDialog::autoSaveConfChanged);
    connect(ui.dirEdit, &QLineEdit::textChanged, this, &SettingsDialog::autoSaveConfChanged);
    connect(ui.fileEdit, &QLineEdit::textChanged, this, &SettingsDialog::autoSaveConfChanged);
    connect(ui.dirButton, &QToolButton::clicked, this, &SettingsDialog::chooseDir);
    connect(ui.logSeparateFileButton, &QRadioButton::toggled, this, &SettingsDialog::loggingChanged);
    connect(ui.buttonLoadDefSett, &QPushButton::clicked, this, &SettingsDialog::loadDefaultSettings);
    connect(ui.buttonClose, &QPushButton::clicked, this, &QWidget::hide);

    // Runs after the connections, so restored values that differ from the form's emit the signals.
    // A receiver that connects later misses them and has to ask the accessors.
    readSettings(QString());
}

SettingsDialog::~SettingsDialog()
{
    // The widgets are still there to be read: they are children of the dialog and are deleted by
    // the base class destructor, after this body.
    if (writesOnDestruction)
        writeSettings(QString());
}

bool SettingsDialog::autoSave() const
{
    return ui.autoSaveBox->isChecked();
}

QString SettingsDialog::autoSaveDir() const
{
    return ui.dirEdit->text();
}

QString SettingsDialog::autoSaveFilePrefix() const
{
    return ui.fileEdit->text();
}

bool SettingsDialog::autoClear() const
{
    return ui.autoClearData->isChecked();
}

bool SettingsDialog::logSeparateFile() const
{
    return ui.logSeparateFileButton->isChecked();
}

void SettingsDialog::writeSettings(QString fileName)
{
    QSettings settings(settingsFilePath(fileName), QSettings::IniFormat);
    writeSettings(settings);
}

void SettingsDialog::writeSettings(QSettings& settings)
{
    // Nests below a group the caller has open, so the object must come in at its top level or
    // readSettings will not find the keys.
    settings.beginGroup(kGroup);
    settings.setValue("geometry", saveGeometry());
    settings.setValue("autoSave", ui.autoSaveBox->isChecked());
    settings.setValue("autoClear", ui.autoClearData->isChecked());
    settings.setValue("autoSaveDir", ui.dirEdit->text());
    settings.setValue("autoSaveFilePrefix", ui.fileEdit->text());
    settings.setValue("logSeparateFile", ui.logSeparateFileButton->isChecked());
    settings.endGroup();
}

void SettingsDialog::readSettings(QString fileName)
{
    // Preferences belong to this installation, not to a data set: a data
    // file never changes them.
    if (!namesSettingsFile(fileName))
        return;
    const QString defaultDir = defaultAutoSaveDir();
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    settings.beginGroup(kGroup);
    if (settings.contains("geometry"))
        restoreGeometry(settings.value("geometry").toByteArray());
    ui.autoSaveBox->setChecked(settings.value("autoSave", true).toBool());
    ui.autoClearData->setChecked(settings.value("autoClear", true).toBool());
    ui.dirEdit->setText(settings.value("autoSaveDir", defaultDir).toString());
    // The field's validator does not see text set from a hand-edited file.
    const QString prefix = settings.value("autoSaveFilePrefix", QString()).toString();
    ui.fileEdit->setText(isAutoSavePrefixAllowed(prefix) ? prefix : QString());
    // Checks the wanted button of the two, because unchecking the checked one of an exclusive set
    // has no effect.
    if (settings.value("logSeparateFile", true).toBool())
        ui.logSeparateFileButton->setChecked(true);
    else
        ui.logOneFileButton->setChecked(true);
    settings.endGroup();
}

void SettingsDialog::chooseDir()
{
    const QString dir = QFileDialog::getExistingDirectory(this, tr("Auto save directory"), ui.dirEdit->text(),
                                                          QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    // An empty path means the selection was cancelled; the old directory then stays.
    if (!dir.isEmpty())
        ui.dirEdit->setText(dir);
}
