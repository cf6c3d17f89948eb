// The main window form's actions and menus, and every text it sets: titles,
// labels, tool tips, translation context, and the two images it uses.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QSignalSpy>
#include <QTranslator>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "mainwin_form_fixture.h"
#include "recording_translator.h"

namespace {

// One expected action of the form. The test of the actions uses a row twice: its place in the
// table gives the expected creation order, and its fields give the state to compare.
struct Action {
    const char* name;
    const char* text;
    const char* shortcut;  // the form's own; the window's constructor gives the rest
    // An action that is not checkable never reports itself checked, so a row with false for the
    // first flag also has false for the second.
    bool checkable, checked;
};

// The order of the rows is checked, not just their content, so a new action goes in at the place
// where the form creates it. Names ending in _2 are the print entries shown in the menu; the last
// three rows are the actions they trigger.
const Action actions[] = {
    {"actionOpen", "&Open...", "", false, false},
    {"actionSave", "&Save", "", false, false},
    {"actionSave_As", "Save &As...", "", false, false},
    {"actionExportData", "&Export...", "", false, false},
    {"actionTo_Printer_2", "To &Printer", "", false, false},
    {"actionTo_PDF_2", "To P&DF", "", false, false},
    {"actionTo_SVG_2", "To &SVG", "", false, false},
    {"actionPreferences", "P&references", "", false, false},
    {"actionExit", "E&xit", "", false, false},
    {"actionMaximize_Graph", "&Maximize Graph", "", true, false},
    {"actionFull_Screen", "&Full Screen", "", true, false},
    {"actionIEDF_Trace", "IE&DF Trace", "", true, true},
    {"actionIV_Trace", "&IV Trace", "", true, true},
    {"actionAverage", "Display &Average", "", true, true},
    {"actionEnvelope", "Display &Envelope", "", true, false},
    {"actionNormal", "Display &Normal", "", true, false},
    {"actionZoom", "&Zoom", "", true, false},
    {"actionErase_Data", "&Clear Data", "", false, false},
    {"actionSettings", "C&onfiguration", "", false, false},
    {"actionStandard", "&Automatic", "", true, true},
    {"actionAdvanced", "&Manual", "", true, false},
    {"actionConnect_VCU", "&Connect VCU", "F5", false, false},
    {"actionScan", "&Scan", "F9", false, false},
    {"actionHelp", "&Help", "F1", false, false},
    {"actionAboutQt", "About &Qt", "F3", false, false},
    {"actionAboutVeltor", "About &Veltor", "F4", false, false},
    {"actionTo_Printer", "To Printer", "", false, false},
    {"actionTo_PDF", "To PDF", "", false, false},
    {"actionTo_SVG", "To SVG", "", false, false},
};

// A menu's entries: action or submenu object names, "-" for a separator.
QStringList entries(const QMenu* menu)
{
    QStringList names;
    // A menu keeps separators and submenus as actions in the same list as its plain entries, so
    // one pass over actions() yields everything in display order.
    for (const QAction* action : menu->actions()) {
        // Separators are tested first and get a fixed mark instead of an object name. A submenu is
        // listed under the name of its QMenu, which is how menuPrint appears among the entries of
        // menuFile.
        if (action->isSeparator())
            names << QStringLiteral("-");
        else if (action->menu())
            names << action->menu()->objectName();
        else
            names << action->objectName();
    }
    return names;
}

// Marks every text it translates.
class MarkingTranslator : public QTranslator {
public:
    // Computes the translation from the source text instead of looking it up, so a test can tell a
    // text that went through the translator from one that was set directly.
    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        // A null string tells Qt that this translator has nothing for the text, so the lookup
        // falls through to the next translator or the source text. The toolkit's own strings
        // therefore stay unmarked.
        if (qstrcmp(context, "MainWinClass") != 0)
            return QString();
        // The source text is kept whole between the marks, including its mnemonic: "&Help" becomes
        // "<&Help>".
        return QStringLiteral("<") + QString::fromUtf8(sourceText) + QStringLiteral(">");
    }
    // QTranslator counts as empty while no translation file is loaded. This one never loads a
    // file, so it has to state that it does have translations.
    bool isEmpty() const override { return false; }
};

} // namespace

// Checks the set and order of the actions first, then the state of each one against its row.
TEST_F(MainWinFormTest, ActionsWithTextsShortcutsAndCheckStates)
{
    // Every action is the window's own child, created in this order.
    QStringList created;
    // The search is limited to direct children because separators and the actions that stand for
    // submenus belong to their menus; a recursive search would list those too.
    for (const QAction* action : window.findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly))
        created << action->objectName();
    QStringList expected;
    for (const Action& row : actions)
        expected << QString::fromLatin1(row.name);
    // Comparing whole lists catches a missing, an additional, a duplicate or a misplaced action.
    // It is an EXPECT so that the row checks below still run after a mismatch.
    EXPECT_EQ(created, expected);

    for (const Action& row : actions) {
        SCOPED_TRACE(row.name);
        auto* action = find<QAction>(row.name);
        // The checks below dereference the pointer, so a missing action has to end the test here.
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), QString::fromUtf8(row.text));
        // An empty string makes an empty key sequence, so a row with "" demands that the form sets
        // no shortcut at all.
        EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(row.shortcut)));
        EXPECT_EQ(action->isCheckable(), row.checkable);
        EXPECT_EQ(action->isChecked(), row.checked);
        EXPECT_TRUE(action->icon().isNull());
        EXPECT_TRUE(action->isEnabled());
        // This reads the action's own visible property, which does not depend on the window being
        // shown on a screen.
        EXPECT_TRUE(action->isVisible());
    }
    // Without an icon text of its own, an action derives one from its text with the mnemonic mark
    // stripped, which would give "Preferences". The ampersand here shows that the form sets the
    // icon text explicitly.
    EXPECT_EQ(ui.actionPreferences->iconText(), "P&references");
    // The hidden mode switches belong to the window, not to its form.
    EXPECT_EQ(window.findChild<QAction*>(QStringLiteral("actionAdvancedMode")), nullptr);
    EXPECT_EQ(window.findChild<QAction*>(QStringLiteral("actionProficientControls")), nullptr);
}

// Checks the menu bar, then the title, owner and entries of each menu, and last which menus the
// print actions stand in.
TEST_F(MainWinFormTest, MenusInOrderWithTheirSeparators)
{
    QStringList bar;
    for (const QAction* action : ui.menubar->actions()) {
        // Each item on the bar has to open a menu; a plain action there has no menu whose name
        // could be read.
        ASSERT_NE(action->menu(), nullptr);
        bar << action->menu()->objectName();
    }
    EXPECT_EQ(bar, QStringList({"menuFile", "menuView", "menuGraph", "menuMode", "menuVCU", "menuHelp"}));

    struct Menu {
        const char* name;
        const char* title;
        // Object name of the QObject parent. It is the menu bar for the top-level menus and
        // menuFile for menuPrint, which is a submenu.
        const char* parent;
        // Written in the notation that entries() returns, so "-" stands for a separator and a
        // submenu appears under its own object name.
        QStringList entries;
    };
    // menuPrint occurs twice, as an entry of menuFile and as a row of its own, because entries()
    // names a submenu without descending into it.
    const Menu menus[] = {
        {"menuFile", "&File", "menubar",
         {"actionOpen", "actionSave", "actionSave_As", "actionExportData", "menuPrint", "-", "actionPreferences",
          "actionExit"}},
        {"menuPrint", "&Print...", "menuFile", {"actionTo_Printer_2", "actionTo_PDF_2", "actionTo_SVG_2"}},
        {"menuView", "&View", "menubar", {"actionMaximize_Graph", "actionFull_Screen"}},
        {"menuGraph", "&Graph", "menubar",
         {"actionIEDF_Trace", "actionIV_Trace", "-", "actionAverage", "actionEnvelope", "actionNormal", "-",
          "actionZoom", "-", "actionErase_Data", "-", "actionSettings"}},
        {"menuMode", "&Mode", "menubar", {"actionStandard", "actionAdvanced"}},
        {"menuVCU", "&VCU", "menubar", {"actionConnect_VCU", "actionScan"}},
        {"menuHelp", "&Help", "menubar", {"actionHelp", "actionAboutQt", "-", "actionAboutVeltor"}},
    };
    for (const Menu& row : menus) {
        SCOPED_TRACE(row.name);
        auto* menu = find<QMenu>(row.name);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->title(), QString::fromUtf8(row.title));
        ASSERT_NE(menu->parent(), nullptr);
        EXPECT_EQ(menu->parent()->objectName(), row.parent);
        // The lists must agree in order and length, so a moved or dropped separator fails as well
        // as a wrong action.
        EXPECT_EQ(entries(menu), row.entries);
    }
    // The print outputs' own actions stand in no menu; their menu twins do.
    for (QAction* action : {ui.actionTo_Printer, ui.actionTo_PDF, ui.actionTo_SVG})
        EXPECT_TRUE(action->associatedWidgets().isEmpty()) << action->objectName().toStdString();
    // The comparison is with a list of exactly one widget, so a twin that was also added to a
    // toolbar or a second menu would fail.
    for (QAction* action : {ui.actionTo_Printer_2, ui.actionTo_PDF_2, ui.actionTo_SVG_2})
        EXPECT_EQ(action->associatedWidgets(), QList<QWidget*>({ui.menuPrint}))
            << action->objectName().toStdString();
}

// The link between a menu entry and its output action runs one way: triggering the entry triggers
// the output, but triggering the output leaves the entry alone. Signal spies on both sides count
// the emissions.
TEST_F(MainWinFormTest, PrintMenuEntriesTriggerTheirTwins)
{
    // The first of each pair is the entry in the print menu, the second the output action it has
    // to trigger.
    const std::pair<QAction*, QAction*> twins[] = {
        {ui.actionTo_Printer_2, ui.actionTo_Printer},
        {ui.actionTo_PDF_2, ui.actionTo_PDF},
        {ui.actionTo_SVG_2, ui.actionTo_SVG},
    };
    // QSignalSpy is a QObject and can be neither copied nor moved, so the vectors hold pointers.
    // Both are filled in the order of the pairs, so index i means the same pair in all three
    // containers.
    std::vector<std::unique_ptr<QSignalSpy>> outputs;
    std::vector<std::unique_ptr<QSignalSpy>> entries;
    for (const auto& [entry, twin] : twins) {
        outputs.push_back(std::make_unique<QSignalSpy>(twin, &QAction::triggered));
        entries.push_back(std::make_unique<QSignalSpy>(entry, &QAction::triggered));
    }
    for (std::size_t chosen = 0; chosen < std::size(twins); ++chosen) {
        SCOPED_TRACE(twins[chosen].first->objectName().toStdString());
        twins[chosen].first->trigger();
        // The spies are not cleared between rounds, so the counts add up. After the second entry
        // has been triggered (chosen is 1) the outputs must stand at 1, 1, 0: each entry has fired
        // its own twin once and no other.
        for (std::size_t i = 0; i < std::size(twins); ++i)
            EXPECT_EQ(outputs[i]->count(), i <= chosen ? 1 : 0) << twins[i].second->objectName().toStdString();
    }
    // The outputs' own actions do not start their menu entries.
    for (auto& spy : entries)
        spy->clear();
    // The entry spies start again from zero here, while the output spies keep the one emission
    // from the loop above.
    for (const auto& [entry, twin] : twins)
        twin->trigger();
    for (std::size_t i = 0; i < std::size(twins); ++i) {
        // A connection back from the output to its entry would show up as a count above zero.
        EXPECT_EQ(entries[i]->count(), 0);
        // Two is one emission through the menu entry plus one from the direct trigger.
        EXPECT_EQ(outputs[i]->count(), 2);
    }
}

TEST_F(MainWinFormTest, GroupBoxTitles)
{
    // Boxes are looked up by object name because titles repeat: "IDLE VOLTAGES" and "SETTLING
    // DELAYS" each belong to two boxes. Spacing counts too, such as the two blanks in "GRID 1
    // (Suppression)".
    const std::pair<const char*, const char*> titles[] = {
        {"groupBox_2", "SCAN VOLTAGES"},
        {"groupBox_3", "IDLE VOLTAGES"},
        {"groupBox_4", "SETTLING DELAYS"},
        {"groupBox_5", "AVERAGING"},
        {"groupBox_6", "ADVANCED PARAMETERS"},
        {"signalGeneratorGroupBox", "SIGNAL GENERATOR"},
        {"vcGroup", "GRID 1  (Suppression)"},
        {"vaGroup", "GRID 2  (Discriminator)"},
        {"vbGroup", "COLLECTOR"},
        {"sgAdvancedGroupBox", "SIGNAL GENERATOR ADVANCED"},
        {"defVoltagesGroupBox", "IDLE VOLTAGES"},
        {"delaysGroupBox", "SETTLING DELAYS"},
        {"groupBox", "MISCELLANEOUS PARAMETERS"},
        {"rangeSettingsGroupBox", "RANGE SETTINGS"},
        {"resultsGroupBox", "RESULTS"},
        {"controlUnitGroupBox", "CONTROL UNIT"},
        {"syncScanGroupBox", "TIME-RESOLVED SCAN"},
        {"mRangeGroupBox", "CURRENT MEASURING RANGE [uA]"},
    };
    for (const auto& [name, title] : titles) {
        auto* box = find<QGroupBox>(name);
        ASSERT_NE(box, nullptr) << name;
        EXPECT_EQ(box->title(), QString::fromUtf8(title)) << name;
    }
}

TEST_F(MainWinFormTest, LabelTexts)
{
    // These are the texts as a reader sees them. Several labels share one text, so a failure
    // message gives the object name instead.
    const std::pair<const char*, const char*> texts[] = {
        {"vbStartLabel_2", "Collector"},
        {"vbDefLabel_2", "Collector"},
        {"vbDefLabel", "Collector"},
        {"vcStartLabel_2", "Grid 1"},
        {"vcDefLabel_2", "Grid 1"},
        {"vcDefLabel", "Grid 1"},
        {"vaDefLabel_2", "Grid 2"},
        {"vaDefLabel", "Grid 2"},
        {"vaStartLabel_2", "Grid 2 Start"},
        {"vaEndLabel_2", "Grid 2 End"},
        {"vaStepLabel_2", "Grid 2 Step"},
        {"vcStartLabel", "Voltage Start"},
        {"vaStartLabel", "Voltage Start"},
        {"vbStartLabel", "Voltage Start"},
        {"vcEndLabel", "Voltage End"},
        {"vaEndLabel", "Voltage End"},
        {"vbEndLabel", "Voltage End"},
        {"vcStepLabel", "Voltage Step"},
        {"vaStepLabel", "Voltage Step"},
        {"vbStepLabel", "Voltage Step"},
        {"zsdLabel", "Zero step"},
        {"fsdLabel", "First Step"},
        {"fsdLabel_2", "First Step"},
        {"nsdLabel", "Step"},
        {"nsdLabel_2", "Step"},
        {"ivdLabel", "IV Switch"},
        {"smplPerStepLabel", "Integration Time"},
        {"smplPerStepLabel_2", "Integration Time"},
        {"traceAvgLabel", "Sweep Average"},
        {"traceAvgLabel_2", "Sweep Average"},
        {"fluxIonConstantLabel", "Fluxion constant"},
        {"fluxIonConstantLabel_2", "Fluxion constant"},
        {"dcBiasLabel", "DC Bias Voltage"},
        {"ionEnergyRangeLabel", "Ion Energy Range"},
        {"energyResolutionLabel", "Energy Resolution"},
        {"ionFluxDensityLabel", "Ion Flux Density"},
        {"ionEnergyMaxLabel_2", "No. scans to run"},
        {"syncResLabel", "Resolution"},
        {"syncAcqStartLabel", "Acquisition Start"},
        {"syncAcqEndLabel", "Acquisition End"},
        {"syncDelayLabel", "Sync delay"},
    };
    for (const auto& [name, text] : texts) {
        auto* label = find<QLabel>(name);
        ASSERT_NE(label, nullptr) << name;
        // Some labels hold rich text, as the checks on the subscript below show, so the text is
        // passed through visibleText before it is compared.
        EXPECT_EQ(visibleText(label->text()), QString::fromUtf8(text)) << name;
    }
    // "ion" is a subscript, in 8-point type like the rest of the label.
    for (const QLabel* label : {ui.fluxIonConstantLabel, ui.fluxIonConstantLabel_2}) {
        const QString html = label->text();
        // The blank after "ion" lies inside the subscript span. Both this and the font check match
        // the raw markup, so saving the label with differently ordered style properties can fail
        // them although it looks the same.
        EXPECT_TRUE(html.contains(QLatin1String("vertical-align:sub;\">ion </span>"))) << html.toStdString();
        EXPECT_TRUE(html.contains(QLatin1String("font-size:8pt"))) << html.toStdString();
    }
    EXPECT_EQ(window.windowTitle(), "VELTOR SYSTEM CONTROL");
}

// Walks over the named widgets in the window and demands the listed tip where there is one and an
// empty tip everywhere else, so a tip added to the form also needs an entry here.
TEST_F(MainWinFormTest, ToolTipsAndNoneElsewhere)
{
    // Keyed by the control's object name, without the _2 of a mirror. The wording is compared in
    // full, line breaks included, so a change to a tip in the form has to be repeated here letter
    // by letter.
    const std::map<std::string, const char*> tips = {
        {"vbStartSpin", "Voltage on Collector during measurement scan"},
        {"vcStartSpin", "Voltage on Grid 1 (Suppression) during measurement scan"},
        {"vaStartSpin", "Start voltage of scanning ramp voltage on Grid 2 (Discriminator) during measurement scan"},
        {"vaEndSpin", "End voltage of scanning ramp voltage on Grid 2 (Discriminator) during measurement scan"},
        {"vaStepSpin",
         "Increment voltage size of scanning ramp voltage on Grid 2 (Discriminator) during measurement scan"},
        {"vbDefLabel", "Default voltage for Collector"},
        {"vcDefLabel", "Default voltage for Grid 1 (Suppression Grid)"},
        {"vaDefLabel", "Default voltage for Grid 2 (Discriminator Grid)"},
        {"vbDefSpin", "Voltage applied to Collector when device is in idle state"},
        {"vcDefSpin", "Voltage applied to Grid 1 (Suppression Grid) when device is in idle state"},
        {"vaDefSpin", "Voltage applied to Grid 2 (Discriminator Grid) when device is in idle state"},
        {"zsdSpin", "First scanning ramp voltage setlling time for first step before data sempling begins"},
        {"fsdSpin", "Scanning ramp voltage setlling time for first step before data sempling begins"},
        {"nsdSpin", "Scanning ramp voltage setlling time for every step before data sempling begins"},
        {"ivdSpin", "IV channel switch setlling time for every step before data sempling begins"},
        {"smplPerStepSpin",
         "Number of ADC samples collected (and averaged) for every voltage step in scanning ramp voltage"},
        {"traceAvgBox",
         "Number of scanning ramp voltage sweeps collected (and averaged) for every IV trace presented in Graph "
         "ENV mode"},
        {"fluxIonConstant",
         "Scaling constant for converting measured current on RFEA's Collector to ion flux per Collector area "
         "[mA/m^2]"},
        {"dcBiasSpin",
         "DC voltage on electrode to which RFEA sensor is attached\n"
         "Measure it with voltmeter on RFEA Feedthrought NC connector and enter it here before starting scan "
         "measurement"},
        {"ionEnergyRangeSpin", "Maximum ion energy to be resolved from measurement"},
        {"energyResolutionSpin", "Resolution to be used for resolving ion energies in measurement"},
        {"ionFluxEdit", "Ion flux calculated from IV trace presented on the graph in AVG mode"},
        {"runScanSpin", "Number of continuous scan measurements to run"},
        {"syncResSpin", "Time resolution used to resolve scan measurements over SYNC period"},
        {"syncAcqStartSpin", "Time delay from SYNC edge where first time-resolved measurement will be performed"},
        {"syncAcqEndSpin",
         "Time delay from SYNC edge where last time-resolved measurement will be performed\n"
         "Set it to zero if you want to perform time-resolved measurements to the end of SYNC period"},
        {"syncDelaySpin",
         "Time delay between signal on SYNC input and pulse applied to electrode RFEA sensor is connected to"},
    };
    // The mirrors that share their control's tip.
    const std::set<std::string> mirrored = {
        "vbStartSpin", "vcStartSpin", "vaStartSpin", "vaEndSpin", "vaStepSpin", "vbDefLabel", "vcDefLabel",
        "vaDefLabel", "vbDefSpin", "vcDefSpin", "vaDefSpin", "fsdSpin", "nsdSpin", "smplPerStepSpin",
        "traceAvgBox", "fluxIonConstant"};

    // Counts the widgets that matched an entry, for the completeness check after the loop.
    int withTip = 0;
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        std::string name = widget->objectName().toStdString();
        // Unnamed widgets and those with a qt_ name are parts that Qt creates inside its own
        // controls, such as the line edit of a spin box; they are not the form's to describe.
        if (name.empty() || name.rfind("qt_", 0) == 0)
            continue;
        SCOPED_TRACE(name);
        EXPECT_TRUE(widget->statusTip().isEmpty());
        std::string control = name;
        // The length test comes first so that the subtraction cannot wrap below zero and a name is
        // left once the suffix is cut off.
        const bool mirror = name.size() > 2 && name.compare(name.size() - 2, 2, "_2") == 0;
        // The suffix alone does not make a mirror, as the base name must be in the set too.
        // vcDefLabel_2 is looked up as vcDefLabel and must carry its tip, while fsdLabel_2 keeps
        // its own name, finds no entry and must have no tip.
        if (mirror && mirrored.count(name.substr(0, name.size() - 2)))
            control = name.substr(0, name.size() - 2);
        const auto tip = tips.find(control);
        if (tip == tips.end()) {
            EXPECT_TRUE(widget->toolTip().isEmpty()) << widget->toolTip().toStdString();
            continue;
        }
        ++withTip;
        EXPECT_EQ(visibleText(widget->toolTip()).toStdString(), tip->second);
    }
    // The loop only sees widgets that exist, so a renamed or removed one would go unnoticed
    // without this count. The 27 tips and 16 mirrors require 43 matches.
    EXPECT_EQ(withTip, int(tips.size() + mirrored.size()));

    // The idle-voltage tips set the channel's name in 8-point type.
    EXPECT_TRUE(ui.vbDefSpin->toolTip().contains(QLatin1String("font-size:8pt;\">Collector </span>")));
}

// First records which texts a new form asks to have translated, then checks that a second pass
// over an existing form replaces what its widgets show.
TEST_F(MainWinFormTest, EveryTextIsTranslatableInTheFormsContext)
{
    // The recorder has to be installed before setupUi, because the texts are requested while the
    // form is being set up. A separate window is built for this, since the fixture's form already
    // has its texts.
    RecordingTranslator recorder;
    QCoreApplication::installTranslator(&recorder);
    QMainWindow fresh;
    Ui_MainWinClass form;
    form.setupUi(&fresh);
    QCoreApplication::removeTranslator(&recorder);

    // Besides the form's own context only the toolkit's classes translate
    // (the names of shortcut keys).
    for (const auto& [context, texts] : recorder.sources)
        EXPECT_TRUE(context == "MainWinClass" || context[0] == 'Q') << context;
    const std::set<QString>& formTexts = recorder.sources["MainWinClass"];
    // A sample from different kinds of text: titles, menu entries, a shortcut, unit texts and list
    // items. The blanks around a unit are part of the source text, so they must match exactly for
    // a translation to be found.
    for (const char* text : {"VELTOR SYSTEM CONTROL", "&File", "&Print...", "To P&DF", "F5", " [V]     ",
                             "   [V]", "Continuously", "End Of Period", "2048", "- [mA/m2]", "GRID 1  (Suppression)",
                             "No. scans to run", "Sweep Enabled"})
        EXPECT_TRUE(formTexts.count(QString::fromUtf8(text))) << text;

    // Re-running the texts with a translation in place replaces them.
    MarkingTranslator marker;
    QCoreApplication::installTranslator(&marker);
    ui.retranslateUi(&window);
    // The marker is removed before the checks, which then read the strings stored in the widgets.
    QCoreApplication::removeTranslator(&marker);
    EXPECT_EQ(window.windowTitle(), "<VELTOR SYSTEM CONTROL>");
    EXPECT_EQ(ui.menuHelp->title(), "<&Help>");
    EXPECT_EQ(ui.actionScan->text(), "<&Scan>");
    EXPECT_EQ(ui.runScanSpin->specialValueText(), "<Continuously>");
    // The index counts from zero, so this is the twelfth item. It shows that list items are
    // replaced in place along with the plain texts.
    EXPECT_EQ(ui.traceAvgBox->itemText(11), "<2048>");
}

TEST_F(MainWinFormTest, TheTwoImagesOfTheForm)
{
    // A pixmap loaded from a path that does not exist or cannot be decoded is null, so this covers
    // both the resource entry and the image data.
    const QPixmap icon(QStringLiteral(":/images/appIcon"));
    EXPECT_FALSE(icon.isNull());
    EXPECT_FALSE(window.windowIcon().isNull());

    // The logo is stretched over its widget as a border image with a
    // one-pixel slice: its outermost rows and columns are one flat colour,
    // so stretching them leaves no seam.
    const QImage logo(QStringLiteral(":/images/appLogo2"));
    // Reading pixels needs a valid image, so the test stops here if the logo did not load.
    ASSERT_FALSE(logo.isNull());
    EXPECT_GE(logo.height(), 96);
    EXPECT_GT(logo.width(), logo.height());
    // One corner serves as the reference for all four edges, which makes them equal to each other
    // and not just uniform in themselves.
    const QRgb corner = logo.pixel(0, 0);
    EXPECT_EQ(qAlpha(corner), 255);
    for (int x = 0; x < logo.width(); ++x) {
        // An ASSERT ends the test at the first differing pixel, instead of reporting a failure for
        // every pixel along an edge.
        ASSERT_EQ(logo.pixel(x, 0), corner) << "top, x " << x;
        ASSERT_EQ(logo.pixel(x, logo.height() - 1), corner) << "bottom, x " << x;
    }
    for (int y = 0; y < logo.height(); ++y) {
        ASSERT_EQ(logo.pixel(0, y), corner) << "left, y " << y;
        ASSERT_EQ(logo.pixel(logo.width() - 1, y), corner) << "right, y " << y;
    }
}
