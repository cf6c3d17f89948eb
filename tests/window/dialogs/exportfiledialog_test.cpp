// The export dialog: its options panel, the accessors the export command
// reads, and its group "ExportOptions" in the program's settings file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

#include "dialog_settings_support.h"
#include "exportfiledialog.h"

#include <algorithm>
#include <vector>

namespace {

using ExportFileDialogTest = FreshSettings;

// Names the group for the program's settings file and for the measurement file alike, so a test
// can put the same keys in either place and see which one the dialog listens to.
const char* const kGroup = "ExportOptions";

// What the export command reads, plus the panel's state.
struct Options {
    // Tests fill this struct by position and seven of its eight members are bool, so reordering
    // them would still compile and silently check the wrong option.
    bool header;
    bool results;
    bool average;
    bool iedfTrace;
    bool ivTrace;
    bool formatSpreadsheet;
    QString delimiter;
    // Checked state of the details button, for which the dialog has no accessor here. The expected
    // caption and the panel's visibility are both derived from it.
    bool details;
};

// Uses EXPECT throughout, so one call reports all options that differ instead of stopping at the
// first.
void expectOptions(ExportFileDialog& dialog, const Options& expected)
{
    EXPECT_EQ(dialog.header(), expected.header);
    EXPECT_EQ(dialog.results(), expected.results);
    EXPECT_EQ(dialog.average(), expected.average);
    EXPECT_EQ(dialog.iedfTrace(), expected.iedfTrace);
    EXPECT_EQ(dialog.ivTrace(), expected.ivTrace);
    EXPECT_EQ(dialog.formatSpreadsheet(), expected.formatSpreadsheet);
    EXPECT_EQ(dialog.delimiter(), expected.delimiter);
    QPushButton* button = child<QPushButton>(dialog, "detailsButton");
    EXPECT_EQ(button->isChecked(), expected.details);
    EXPECT_EQ(button->text(), expected.details ? "Hide Options" : "Show Options");
    // The callers check dialogs that were not shown, where isVisible() would be false whatever the
    // panel's state. isVisibleTo() answers whether the panel would appear once the dialog does.
    EXPECT_EQ(child<QGroupBox>(dialog, "optionsBox")->isVisibleTo(&dialog), expected.details);
}

// By position: the IV trace is the one data option that starts off, the format is spreadsheet with
// a semicolon, and the panel starts hidden.
const Options kDefaults{true, true, true, true, false, true, QStringLiteral(";"), false};

} // namespace

TEST_F(ExportFileDialogTest, WithoutTheGroupEveryOptionHasItsDefaultAndIsStored)
{
    {
        // The inner block destroys the dialog before the file is read, so anything stored on
        // destruction is already there.
        ExportFileDialog dialog(nullptr);
        expectOptions(dialog, kDefaults);
        EXPECT_TRUE(child<QLineEdit>(dialog, "delimiterEdit")->isEnabled());
        EXPECT_EQ(dialog.windowTitle(), "Export Data As");
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog.nameFilters(),
                  (QStringList{"Spreadsheet files (*.csv)", "Matlab files (*.mat)", "Any files (*)"}));
    }
    const QVariantMap stored = readGroup("veltor.ini", kGroup);
    // Geometry plus the nine keys in the table below. The count also catches a key that is written
    // but not listed.
    EXPECT_EQ(stored.size(), 10);
    // Window geometry is an opaque blob that depends on the platform, so its presence is checked
    // and not its content.
    EXPECT_FALSE(stored.value("geometry").toByteArray().isEmpty());
    const KeyValues defaults = {{"header", true},          {"results", true},          {"average", true},
                                {"iedfTrace", true},       {"ivTrace", false},         {"formatMatlab", false},
                                {"formatSpreadsheet", true}, {"delimiter", ";"},       {"detailsBtn", false}};
    for (const auto& [key, value] : defaults) {
        ASSERT_TRUE(stored.contains(key)) << key;
        // Both sides are compared as text because an INI file hands back a bool as the string
        // "true" or "false".
        EXPECT_EQ(stored.value(key).toString(), value.toString()) << key;
    }
}

TEST_F(ExportFileDialogTest, EveryOptionAndTheSizeComeBackFromTheSettingsFile)
{
    // Declared outside the block because it has to outlive the first dialog.
    QSize sizeWithOptions;
    {
        ExportFileDialog dialog(nullptr);
        dialog.resize(700, 450);
        dialog.show();
        // Each click inverts a default: the first four boxes go from on to off and the IV trace
        // from off to on. A value that fell back to its default on reading would therefore show
        // up.
        child<QCheckBox>(dialog, "headerBox")->click();
        child<QCheckBox>(dialog, "resultsBox")->click();
        child<QCheckBox>(dialog, "averageBox")->click();
        child<QCheckBox>(dialog, "iedfTraceBox")->click();
        child<QCheckBox>(dialog, "ivTraceBox")->click();
        child<QRadioButton>(dialog, "matButton")->click();
        // The literal holds two characters, a backslash and a t, which also exercises the escaping
        // of the INI format. Setting the text from code works although the Matlab choice has just
        // disabled the field.
        child<QLineEdit>(dialog, "delimiterEdit")->setText("\\t");
        child<QPushButton>(dialog, "detailsButton")->click();
        // Taken after the details click, because opening the panel can change the height set
        // above.
        sizeWithOptions = dialog.size();
    }
    const QVariantMap stored = readGroup("veltor.ini", kGroup);
    const KeyValues changed = {{"header", false},           {"results", false},        {"average", false},
                               {"iedfTrace", false},        {"ivTrace", true},         {"formatMatlab", true},
                               {"formatSpreadsheet", false}, {"delimiter", "\\t"},     {"detailsBtn", true}};
    for (const auto& [key, value] : changed)
        EXPECT_EQ(stored.value(key).toString(), value.toString()) << key;

    ExportFileDialog again(nullptr);
    // The delimiter comes back as the same two characters, not turned into a tab by the accessor.
    expectOptions(again, {false, false, false, false, true, false, QStringLiteral("\\t"), true});
    EXPECT_TRUE(child<QRadioButton>(again, "matButton")->isChecked());
    EXPECT_FALSE(child<QLineEdit>(again, "delimiterEdit")->isEnabled());
    EXPECT_EQ(again.size(), sizeWithOptions) << "reading keeps the stored size, options shown or not";
}

TEST_F(ExportFileDialogTest, DataFileGetsACopyThatIsNeverReadBack)
{
    ExportFileDialog dialog(nullptr);
    // Both changes move the dialog away from its defaults, so the later check can tell an
    // untouched dialog from one that was reset.
    child<QCheckBox>(dialog, "ivTraceBox")->setChecked(true);
    child<QLineEdit>(dialog, "delimiterEdit")->setText(",");
    const QString dataFile = QStringLiteral("measurement.vdf");
    // A foreign group is in the file first, to prove that writing the options adds to the file and
    // does not replace it.
    writeGroup(dataFile, "MainWin", {{"runScanSpin", 3}});
    dialog.writeSettings(dataFile);
    const QVariantMap copy = readGroup(dataFile, kGroup);
    EXPECT_EQ(copy.size(), 10);
    EXPECT_EQ(copy.value("ivTrace").toBool(), true);
    EXPECT_EQ(copy.value("delimiter").toString(), ",");
    EXPECT_EQ(readGroup(dataFile, "MainWin").value("runScanSpin").toInt(), 3);

    // Each option here is the opposite of what the dialog holds, or at least different, such as
    // "|" against ",". Reading even one of them would fail the check below.
    writeGroup(dataFile, kGroup,
               {{"geometry", QByteArray("junk")}, {"header", false}, {"results", false}, {"average", false},
                {"iedfTrace", false}, {"ivTrace", false}, {"formatMatlab", true}, {"formatSpreadsheet", false},
                {"delimiter", "|"}, {"detailsBtn", true}});
    const QByteArray before = fileBytes(dataFile);
    dialog.resize(640, 420);
    // Given a data file's name, the call must leave options and size alone. Falling back to the
    // defaults would fail too, since the IV trace would go off and the delimiter would return to
    // ";".
    dialog.readSettings(dataFile);
    expectOptions(dialog, {true, true, true, true, true, true, QStringLiteral(","), false});
    EXPECT_EQ(dialog.size(), QSize(640, 420));
    EXPECT_EQ(fileBytes(dataFile), before);
}

TEST_F(ExportFileDialogTest, StoredFormatFlagsSelectTheRadioButtons)
{
    struct Case {
        bool formatMatlab;
        bool formatSpreadsheet;
        bool matChecked;
        bool spreadsheetChecked;
    };
    // The last two rows are the contradictory files. With neither flag set no button is checked
    // and the delimiter is disabled; with both set the spreadsheet wins. The third row is the
    // delicate one, because an exclusive radio group in Qt does not let its checked button be
    // unchecked directly.
    const Case cases[] = {
        {false, true, false, true},
        {true, false, true, false},
        {false, false, false, false},
        {true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "formatMatlab " << c.formatMatlab << ", formatSpreadsheet "
                                        << c.formatSpreadsheet);
        writeGroup("veltor.ini", kGroup, {{"formatMatlab", c.formatMatlab}, {"formatSpreadsheet", c.formatSpreadsheet}});
        ExportFileDialog dialog(nullptr);
        // Reading again over the dialog's own state must land on the same pair.
        for (int pass = 0; pass < 2; ++pass) {
            EXPECT_EQ(child<QRadioButton>(dialog, "matButton")->isChecked(), c.matChecked);
            EXPECT_EQ(child<QRadioButton>(dialog, "spreadsheetButton")->isChecked(), c.spreadsheetChecked);
            EXPECT_EQ(dialog.formatSpreadsheet(), c.spreadsheetChecked);
            EXPECT_EQ(child<QLineEdit>(dialog, "delimiterEdit")->isEnabled(), c.spreadsheetChecked);
            // An empty name selects the program's settings file, unlike the data file name in the
            // test above.
            dialog.readSettings(QString());
        }
        // The user's choice afterwards is exclusive again.
        child<QRadioButton>(dialog, "matButton")->click();
        child<QRadioButton>(dialog, "spreadsheetButton")->click();
        EXPECT_FALSE(child<QRadioButton>(dialog, "matButton")->isChecked());
        EXPECT_TRUE(dialog.formatSpreadsheet());
        QFile::remove("veltor.ini");
    }
}

TEST_F(ExportFileDialogTest, AccessorsFollowTheirOwnWidget)
{
    ExportFileDialog dialog(nullptr);
    struct Box {
        const char* name;
        // A member function pointer ties each widget name to its accessor, so one loop can check
        // all the pairs.
        bool (ExportFileDialog::*accessor)() const;
    };
    const Box boxes[] = {
        {"headerBox", &ExportFileDialog::header},       {"resultsBox", &ExportFileDialog::results},
        {"averageBox", &ExportFileDialog::average},     {"iedfTraceBox", &ExportFileDialog::iedfTrace},
        {"ivTraceBox", &ExportFileDialog::ivTrace},
    };
    // Matched to the boxes by index; a new box needs an entry in both lists and a higher loop
    // bound.
    const QStringList texts = {"Header", "Results", "Average", "IEDF Trace", "IV Trace"};
    for (int i = 0; i < 5; ++i) {
        QCheckBox* box = child<QCheckBox>(dialog, boxes[i].name);
        EXPECT_EQ(box->text(), texts[i]);
        EXPECT_EQ(box->font().pointSize(), 10);
        EXPECT_EQ(box->font().weight(), QFont::Normal);
        // Read anew for each box, because earlier clicks stay in effect. When the results box is
        // clicked, the header is already off and has to remain so.
        std::vector<bool> before;
        for (const Box& b : boxes)
            before.push_back((dialog.*b.accessor)());
        box->click();
        // Just the accessor of the clicked box may flip, which exposes an accessor wired to a
        // neighbour's widget.
        for (int j = 0; j < 5; ++j)
            EXPECT_EQ((dialog.*boxes[j].accessor)(), i == j ? !before[j] : before[j]) << boxes[i].name;
    }

    QRadioButton* mat = child<QRadioButton>(dialog, "matButton");
    QRadioButton* spreadsheet = child<QRadioButton>(dialog, "spreadsheetButton");
    QLineEdit* delimiter = child<QLineEdit>(dialog, "delimiterEdit");
    mat->click();
    EXPECT_FALSE(dialog.formatSpreadsheet());
    EXPECT_FALSE(spreadsheet->isChecked());
    EXPECT_FALSE(delimiter->isEnabled());
    spreadsheet->click();
    EXPECT_TRUE(dialog.formatSpreadsheet());
    EXPECT_FALSE(mat->isChecked());
    EXPECT_TRUE(delimiter->isEnabled());
    // Typing needs an enabled field, hence the spreadsheet click before. The trailing space must
    // survive, so the accessor may not trim its text.
    delimiter->clear();
    QTest::keyClicks(delimiter, ", ");
    EXPECT_EQ(dialog.delimiter(), ", ");
}

TEST_F(ExportFileDialogTest, OptionsPanelShowsHidesAndRestoresTheHeight)
{
    ExportFileDialog dialog(nullptr);
    dialog.resize(720, 430);
    dialog.show();
    // Lets the pending show and layout events run, so that the positions and heights measured
    // below are settled.
    QApplication::processEvents();
    QPushButton* button = child<QPushButton>(dialog, "detailsButton");
    QGroupBox* panel = child<QGroupBox>(dialog, "optionsBox");

    // Below the file controls: the button in the last column, the panel in
    // the next row across every column.
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    ASSERT_NE(grid, nullptr);
    int row, column, rowSpan, columnSpan;
    grid->getItemPosition(grid->indexOf(button), &row, &column, &rowSpan, &columnSpan);
    EXPECT_EQ(column, grid->columnCount() - 1);
    // Saved because the next call overwrites the shared output variables.
    const int buttonRow = row;
    grid->getItemPosition(grid->indexOf(panel), &row, &column, &rowSpan, &columnSpan);
    EXPECT_EQ(row, buttonRow + 1);
    EXPECT_EQ(row, grid->rowCount() - 1);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(columnSpan, grid->columnCount());

    // From a roomy dialog, whose options reach the lower edge of this
    // platform's small screen, and from one at its minimum height, which the
    // layout itself stretches as soon as the panel shows.
    const int available = dialog.screen()->availableGeometry().height();
    // Cycles 0 and 1 start from the roomy height, 2 and 3 from the minimum. Repeating each start
    // reveals a height that drifts by a few pixels per round.
    for (int cycle = 0; cycle < 4; ++cycle) {
        SCOPED_TRACE(cycle);
        if (cycle == 2) {
            // Qt raises the requested height of 1 to the minimum, and the assertion confirms that
            // this starting point was reached.
            dialog.resize(720, 1);
            QApplication::processEvents();
            ASSERT_EQ(dialog.height(), dialog.minimumHeight());
        }
        const int hiddenHeight = dialog.height();
        const int width = dialog.width();
        button->click();
        QApplication::processEvents();
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(button->text(), "Hide Options");
        // height() leaves out the window frame while the screen's available height has to hold it,
        // so the difference is needed for the limit.
        const int titleBar = dialog.frameGeometry().height() - dialog.height();
        // The dialog grows by the panel's hint plus 6, up to what fits on the screen. With example
        // figures of 430 hidden, a hint of 150, 600 available and a title bar of 30, the result is
        // min(586, 570) = 570.
        EXPECT_EQ(dialog.height(), std::min(hiddenHeight + panel->sizeHint().height() + 6, available - titleBar));
        EXPECT_LE(dialog.frameGeometry().height(), available);
        EXPECT_GE(panel->height(), panel->minimumSizeHint().height()) << "the panel is not squeezed";
        button->click();
        QApplication::processEvents();
        EXPECT_FALSE(panel->isVisible());
        EXPECT_EQ(button->text(), "Show Options");
        // The old height must be remembered, not recomputed. In the example above, taking 156 off
        // the capped 570 would leave 414 instead of 430.
        EXPECT_EQ(dialog.height(), hiddenHeight);
        EXPECT_EQ(dialog.width(), width);
    }
}

TEST_F(ExportFileDialogTest, RunsModallyForTheExportCommand)
{
    ExportFileDialog dialog(nullptr);
    dialog.setDirectory(QDir::currentPath());
    DialogScript script;
    // Queued before exec(), which blocks until the dialog closes; the step runs while the dialog
    // is modal.
    script.then([&](QWidget* modal) {
        ASSERT_EQ(modal, &dialog);
        child<QRadioButton>(dialog, "matButton")->click();
        child<QCheckBox>(dialog, "averageBox")->click();
        // This is the name field that Qt's own file dialog creates, found by its internal object
        // name.
        QLineEdit* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setFocus();
        name->setText("scan.mat");
        // Push buttons in a QDialog are auto-default unless told otherwise, so Enter could press
        // the details button instead of saving. The last check of this test rules that out.
        QTest::keyClick(name, Qt::Key_Return);
    });
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(script.stepsLeft(), 0u) << "no modal dialog";
    // The typed name is relative and resolves against the directory set at the top of the test.
    EXPECT_EQ(dialog.selectedFiles(), QStringList{QDir::current().absoluteFilePath("scan.mat")});
    EXPECT_FALSE(dialog.formatSpreadsheet());
    EXPECT_FALSE(dialog.average());
    EXPECT_FALSE(child<QPushButton>(dialog, "detailsButton")->isChecked()) << "Enter saves, it does not open options";
}
