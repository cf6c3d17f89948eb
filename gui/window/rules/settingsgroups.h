#pragma once
// The main window's two settings groups: "MainWin", the state of the
// acquisition controls and of the window's layout, and "Header", the
// identity of the data set on screen. Both are written into the settings
// file and into every saved data file; a data file gives back only the
// acquisition controls and the header.
//
// A read sets the widgets with their signals blocked, so no slot runs while
// the controls are half restored. The window then runs the steps that the
// result lists, in order: the layout and mode slots, the flux constant, the
// export options, the proficient controls, and one push of the whole set to
// the controller.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

class QObject;
class QSettings;
class Ui_MainWinClass;

namespace settingsgroups {

// The settings file carries the window's own description and no header; a
// data file carries the header and only the keys marked fromDataFile.
enum class FileKind { SettingsFile, DataFile };

// An empty name is the settings file (settingsFilePath), any other name a
// data file.
FileKind fileKindOf(const QString& fileName);

enum class Kind {
    WindowGeometry, // QMainWindow::saveGeometry / restoreGeometry
    WindowState,    // QMainWindow::saveState(0) / restoreState(state, 0)
    HiddenAction,   // the window's invisible actionAdvancedMode (not in the form)
    Action,         // a checkable action of the form: checked
    Button,         // a checkable button: checked
    DoubleSpin,     // value
    IntSpin,        // value
    Text,           // a line edit's text as its edit ends (a text its validator refuses is not kept)
    MeasuringRange, // 0, 1 or 2 for the first checked of mRangeButton_0 to _2, otherwise 3
};

struct Key {
    const char* key;
    const char* widget;                         // object name in the form, "" for the window's own keys
    QObject* (*object)(const Ui_MainWinClass&); // that object; nullptr for the window's own keys
    Kind kind;
    QVariant defaultValue; // a missing key in the settings file reads as this; invalid: stays as it is
    bool fromDataFile;     // read from a data file too (every key is written into both kinds)
};

// The group "MainWin", in writing order. The data-file keys are also read in
// this order.
const std::vector<Key>& mainWinKeys();

// The "Header" group's four strings. softwareVersion and apiVersion are
// written from the running program (SOFTWARE_VERSION, RaftonCntrl::API_VERSION),
// never from these fields.
struct DataSetHeader {
    QString deviceName;
    QString date;
    QString softwareVersion;
    QString apiVersion;
    // Data files only: false when the controls saved with the traces are not
    // the sweep they were taken on (a sweep changed after the last scan, or
    // a data set whose sweep is not known). Written only then, as the key
    // "controlsDescribeTraces" of "Header"; a file without it says they are.
    // Only written: namesSweepOfTraces reads it back.
    bool controlsDescribeTraces = true;
};

// What the window keeps outside its form.
struct WindowDescription {
    QByteArray geometry;    // QMainWindow::saveGeometry()
    QByteArray windowState; // QMainWindow::saveState(0)
    bool advancedMode = false;
};

// Writes "Header" (data files only) and then "MainWin" into `settings`, which
// stands at its top level. Keys of other groups are left as they are.
void writeSettings(QSettings& settings, FileKind kind, const Ui_MainWinClass& ui, const WindowDescription& window,
                   const DataSetHeader& header);

// What the window runs after a read, in the order listed in ReadResult.
enum class AfterRead {
    RestoreWindow,           // restoreState(*windowState, 0), then restoreGeometry(*geometry), each only when present
    SetLayout,               // setLayout()
    ApplyAdvancedMode,       // check actionAdvancedMode opposite to advancedMode, then setAdvancedMode(),
                             // which inverts it back and applies it with the restored page button
    SetFluxIonConstant,      // setFluxIonConstant(): the plot gets the restored constant
    ReadExportOptions,       // exportDialog->readSettings(QString())
    ApplyProficientControls, // toggle actionProficientControls, then setProficientControls(), which toggles
                             // it back and applies the unchanged mode to the restored controls
    SetMaxIonEnergyRange,    // setMaxIonEnergyRange(): dcBiasSpin's own slot
    UpdateStatusBar,         // updateStatusBar(): runScanSpin's own slot
    PushControllerSettings,  // the whole set to the controller, in the order of a connect
};

struct ReadResult {
    DataSetHeader header;                  // the file's "Header"; empty strings where it has none
    std::optional<QByteArray> geometry;    // settings file only, when stored
    std::optional<QByteArray> windowState; // settings file only, when stored
    bool advancedMode = false;             // settings file only
    QStringList changedKeys;               // keys whose control took a different state
    std::vector<AfterRead> afterRead;
};

// Reads "Header" and "MainWin" from `settings` (at its top level) into the
// form and copies the restored values into their mirrors; no signal of the
// form is emitted. From the settings file a missing key, a number key whose
// value is not a finite number, or a text its field's validator refuses,
// reads as the key's default; from a data file such a key leaves its
// control as it is, and the keys that describe the window are not read.
// Values outside a control's range end clamped by the control; the ion
// energy range is clamped by the limit of the restored DC bias.
ReadResult readSettings(QSettings& settings, FileKind kind, Ui_MainWinClass& ui);

// Whether the controls of a data file (`settings`, at its top level) give
// the sweep its traces were taken on: it holds the group "MainWin" and does
// not say otherwise. A file without the group, such as an autosave file,
// says nothing of the controls its traces were taken with.
bool namesSweepOfTraces(QSettings& settings);

} // namespace settingsgroups
