#pragma once

#include <QDialog>
#include <QString>
#include <QValidator>

#include "autosavepreferences.h"
#include "ui_settingsdialog.h"

class QSettings;

// The prefix field takes only what isAutoSavePrefixAllowed allows, so a typed
// or pasted separator never reaches the autosave name.
class AutoSavePrefixValidator : public QValidator {
    Q_OBJECT

public:
    explicit AutoSavePrefixValidator(QObject* parent = nullptr);
    State validate(QString& input, int& pos) const override;
};

// The preferences: autosave of every scan, clearing the plot before a run
// and how the controller keeps its log. Readers call the accessors whenever
// they need a choice, so a change applies at once; the group "Preferences"
// lives only in the program's own settings file.
class SettingsDialog : public QDialog, public AutoSavePreferences {
    Q_OBJECT

public:
    explicit SettingsDialog(QWidget* parent = nullptr);
    ~SettingsDialog() override;

    bool autoSave() const override;
    QString autoSaveDir() const override;
    QString autoSaveFilePrefix() const override;
    bool autoClear() const;
    bool logSeparateFile() const;

    void writeSettings(QString fileName);
    // The group into an open settings object: the window's close writes it
    // with every other group of the settings file.
    void writeSettings(QSettings& settings);
    void readSettings(QString fileName);
    // Whether the destructor writes the group into the settings file (on
    // until turned off). The window's close turns it off once its own write
    // has taken the group.
    void setWritesOnDestruction(bool on) { writesOnDestruction = on; }

signals:
    void loadDefaultSettings();
    void loggingChanged(bool useSeparateFile);
    void autoSaveConfChanged();

private slots:
    void chooseDir();

private:
    Ui_SettingsDialogClass ui;
    bool writesOnDestruction = true;
};
