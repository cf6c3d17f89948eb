#pragma once

#include <QFileDialog>
#include <QString>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSettings;

// The export command's save dialog with a panel of export options below the
// file controls. The main window reuses one instance for every export and
// reads the options through the accessors once the dialog was accepted; the
// group "ExportOptions" is restored only from the program's settings file.
class ExportFileDialog : public QFileDialog {
    Q_OBJECT

public:
    explicit ExportFileDialog(QWidget* parent = nullptr);
    ~ExportFileDialog() override;

    bool header() const;
    bool results() const;
    bool average() const;
    bool iedfTrace() const;
    bool ivTrace() const;
    bool formatSpreadsheet() const;
    QString delimiter() const;

    void writeSettings(QString fileName);
    // The group into an open settings object, e.g. a data file's INI part.
    void writeSettings(QSettings& settings);
    void readSettings(QString fileName);

public slots:
    void showDetails();
    void showDelimiter();

private:
    void buildOptions();
    void applyDetailsState();
    // Resizes a dialog `fromHeight` high for the panel just shown or hidden.
    void fitPanel(bool shown, int fromHeight);
    // The height the screen leaves for the dialog below its title bar.
    int tallestHeight() const;
    // Keeps the dialog within the screen's available height and its lower
    // edge on the screen.
    void fitScreen();

    QGroupBox* optionsBox = nullptr;
    QCheckBox* headerBox = nullptr;
    QCheckBox* iedfTraceBox = nullptr;
    QCheckBox* ivTraceBox = nullptr;
    QCheckBox* resultsBox = nullptr;
    QCheckBox* averageBox = nullptr;
    QRadioButton* spreadsheetButton = nullptr;
    QRadioButton* matButton = nullptr;
    QLineEdit* delimiterEdit = nullptr;
    QPushButton* detailsButton = nullptr;
    // What showing the panel added to the height; -1 when unknown.
    int panelAdded = -1;
};
