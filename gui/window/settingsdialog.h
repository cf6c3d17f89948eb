#pragma once

#include <QDialog>
#include <QString>

#include "ui_settingsdialog.h"

// The preferences: autosave of every scan, clearing the plot before a run
// and how the controller keeps its log. Readers call the accessors whenever
// they need a choice, so a change applies at once; the group "Preferences"
// lives only in the program's own settings file.
class SettingsDialog : public QDialog {
    Q_OBJECT

public:
    explicit SettingsDialog(QWidget* parent = nullptr);
    ~SettingsDialog() override;

    bool autoSave() const;
    QString autoSaveDir() const;
    QString autoSaveFilePrefix() const;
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
