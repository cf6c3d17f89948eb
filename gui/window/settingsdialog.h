#pragma once

#include <QDialog>
#include <QString>

#include "autosavepreferences.h"
#include "ui_settingsdialog.h"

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
    void readSettings(QString fileName);

signals:
    void loadDefaultSettings();
    void loggingChanged(bool useSeparateFile);
    void autoSaveConfChanged();

private slots:
    void chooseDir();

private:
    Ui_SettingsDialogClass ui;
};
