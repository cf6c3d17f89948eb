// The window's shortcuts pressed on a real X server while each kind of
// control has the focus. Under the X11 desktops' key scheme a focused line
// edit (alone, in a spin box or in an editable combo box) asks for some Ctrl
// keys before the shortcuts see them: Ctrl+E would move its cursor to the end
// of the line. Every shortcut of the window must still win there, and a key
// that no live shortcut of the focused window uses must still edit.
#include "keyboard_focus.h"
#include "mainwin_form_fixture.h"
#include "mainwin_test_access.h"
#include "modal_dialogs.h"

#include "traceplot.h"
#include "traceplotter.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace {

// Notes which shortcut the program fires and swallows it, so that pressing
// Alt+F4 or F3 neither closes the window nor opens a box.
class ShortcutRecorder : public QObject {
public:
    void watch(QObject* owner) { owner->installEventFilter(this); }
    QStringList fired;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Shortcut)
            return false;
        fired << watched->objectName();
        return true;
    }
};

struct Shortcut {
    const char* owner; // object name of the action or shortcut object
    std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
};

const Qt::KeyboardModifiers kNone = Qt::NoModifier;
const Shortcut kShortcuts[] = {
    {"actionOpen", {{Qt::Key_O, Qt::ControlModifier}}},
    {"actionSave", {{Qt::Key_S, Qt::ControlModifier}}},
    {"actionExportData", {{Qt::Key_E, Qt::ControlModifier}}},
    {"dispModeShortcut", {{Qt::Key_D, Qt::ControlModifier}}},
    {"actionMaximize_Graph", {{Qt::Key_F11, Qt::ControlModifier}}},
    {"actionConnect_VCU", {{Qt::Key_F5, kNone}}},
    {"actionSettings", {{Qt::Key_F7, kNone}}},
    {"actionPreferences", {{Qt::Key_F8, kNone}}},
    {"actionScan", {{Qt::Key_F9, kNone}}},
    {"actionFull_Screen", {{Qt::Key_F11, kNone}}},
    {"actionHelp", {{Qt::Key_F1, kNone}}},
    {"actionAboutQt", {{Qt::Key_F3, kNone}}},
    {"actionAboutVeltor", {{Qt::Key_F4, kNone}}},
    {"actionExit", {{Qt::Key_F4, Qt::AltModifier}}},
    {"advancedModeShortcut", {{Qt::Key_K, Qt::ShiftModifier | Qt::MetaModifier}}},
    {"proficientControlsShortcut", {{Qt::Key_F7, Qt::AltModifier}, {Qt::Key_F3, Qt::AltModifier}}},
};

class ShortcutKeysTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initProgramResources(); }

    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        window = std::make_unique<MainWinTestAccess>();
        // The manual layout puts the reduced bottom frame, with its line
        // edit and editable combo box, beside the right column.
        window->setManualLayout();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(activateAndWait(window.get())) << "the window never became active";
    }

    // Gives `control` the focus and returns the widget that then holds it,
    // which receives the keys.
    static QWidget* focusOn(QWidget* control)
    {
        QWidget* focus = focusAndWait(control);
        EXPECT_NE(focus, nullptr) << "focus on " << control->objectName().toStdString();
        return focus;
    }

    static void press(QWidget* focus, const Shortcut& shortcut)
    {
        for (const auto& [key, modifiers] : shortcut.keys)
            QTest::keyClick(focus, key, modifiers);
    }

    std::unique_ptr<MainWinTestAccess> window;
};

} // namespace

TEST_F(ShortcutKeysTest, EveryShortcutWinsWhateverControlHasTheFocus)
{
    Ui_MainWinClass& ui = window->ui;
    // As after a connect: a disabled action has no live shortcut.
    ui.actionScan->setEnabled(true);
    ShortcutRecorder recorder;
    for (const Shortcut& shortcut : kShortcuts) {
        QObject* owner = window->findChild<QObject*>(QString::fromLatin1(shortcut.owner));
        ASSERT_NE(owner, nullptr) << shortcut.owner;
        recorder.watch(owner);
    }
    const struct {
        const char* kind;
        QWidget* control;
    } controls[] = {
        {"spin box", ui.dcBiasSpin},
        {"line edit", ui.fluxIonConstant_2},
        {"read-only line edit", ui.ionFluxEdit},
        {"editable combo box", ui.traceAvgBox_2},
        {"button", ui.connectButton},
        {"plot", window->plotter().tracePlot()->canvas()},
    };
    for (const auto& c : controls) {
        ASSERT_TRUE(c.control->isVisible()) << c.kind;
        for (const Shortcut& shortcut : kShortcuts) {
            SCOPED_TRACE(std::string(c.kind) + ", " + shortcut.owner);
            QWidget* focus = focusOn(c.control);
            ASSERT_NE(focus, nullptr);
            recorder.fired.clear();
            press(focus, shortcut);
            EXPECT_EQ(recorder.fired, QStringList{QString::fromLatin1(shortcut.owner)});
        }
    }
}

TEST_F(ShortcutKeysTest, CtrlEInTheDcBiasBoxOpensTheExportDialog)
{
    QWidget* focus = focusOn(window->ui.dcBiasSpin);
    ASSERT_NE(focus, nullptr);
    QString shown;
    DialogScript script;
    script.then([&shown](QWidget* modal) {
        shown = modal->windowTitle();
        modal->close();
    });
    QTest::keyClick(focus, Qt::Key_E, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(shown, QStringLiteral("Export Data As"));
}

TEST_F(ShortcutKeysTest, CtrlEStillEditsWhereNoLiveShortcutUsesIt)
{
    // With the export command disabled the key is the field's: end of line.
    window->ui.actionExportData->setEnabled(false);
    QLineEdit* field = window->ui.fluxIonConstant_2;
    QWidget* focus = focusOn(field);
    ASSERT_EQ(focus, field);
    QTest::keyClick(focus, Qt::Key_Home);
    QTest::keyClick(focus, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(field->cursorPosition(), field->text().size());
    EXPECT_GT(field->text().size(), 0);
    window->ui.actionExportData->setEnabled(true);

    // The export dialog is a window of its own: its file name field keeps
    // the key. The dialog can be answered before the server's FocusIn
    // reaches it, while the focus is still in the window behind it.
    focus = focusOn(window->ui.dcBiasSpin);
    ASSERT_NE(focus, nullptr);
    int cursor = -1;
    DialogScript script;
    script.then([&cursor](QWidget* dialog) {
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name) {
            ADD_FAILURE() << "the export dialog has no file name field";
        } else if (focusAndWait(name) != name) {
            ADD_FAILURE() << "the file name field never held the focus";
        } else {
            name->setText(QStringLiteral("scan.csv"));
            name->setCursorPosition(0);
            QTest::keyClick(name, Qt::Key_E, Qt::ControlModifier);
            cursor = name->cursorPosition();
        }
        dialog->close();
    });
    QTest::keyClick(focus, Qt::Key_E, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(script.stepsLeft(), 0u) << "no modal dialog";
    EXPECT_EQ(cursor, 8);
}
