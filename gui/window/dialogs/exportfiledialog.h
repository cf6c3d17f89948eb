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
    // Whether the destructor writes the group into the settings file (on
    // until turned off). The window's close turns it off once its own write
    // has taken the group.
    void setWritesOnDestruction(bool on) { writesOnDestruction = on; }

    // The dialog's height as its options panel comes and goes. The panel is
    // added below the file controls, so the dialog grows by the panel's
    // height when it is shown and shrinks by what that added when it is
    // hidden; it never grows past the height the screen leaves for it, or
    // its lower part (the format choice) would be off-screen.
    //
    // The height once the panel is shown over a dialog `height` high:
    // `panel` more, at most `tallest`.
    static int heightWithPanelShown(int height, int panel, int tallest);
    // The height once the panel is hidden again: less what showing it added,
    // or less the whole panel when that is not known (`added` < 0: the size
    // came from the settings file or the panel was shown by a settings read).
    static int heightWithPanelHidden(int height, int panel, int added);
    // A height that fits on the screen.
    static int heightFitted(int height, int tallest);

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
    bool writesOnDestruction = true;
};
