// Which pressed key starts which shortcut, as a table of presses against the
// window's key sequences.
#include "windowshortcutfilter.h"

#include <gtest/gtest.h>

// The result has to equal the integer form of a key sequence's combination, or a press could not
// be compared with it. Ctrl with the keypad's 5 therefore gives the same value as Ctrl+5. The
// group switch modifier is dropped as well, as the last row shows.
TEST(WindowShortcutFilterKeys, TheKeypadFlagIsDroppedAndTheOtherModifiersKept)
{
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        int combination;
    } cases[] = {
        {Qt::Key_E, Qt::ControlModifier, Qt::CTRL | Qt::Key_E},
        {Qt::Key_F5, Qt::NoModifier, Qt::Key_F5},
        {Qt::Key_Enter, Qt::KeypadModifier, Qt::Key_Enter},
        {Qt::Key_5, Qt::ControlModifier | Qt::KeypadModifier, Qt::CTRL | Qt::Key_5},
        {Qt::Key_K, Qt::ShiftModifier | Qt::MetaModifier, Qt::SHIFT | Qt::META | Qt::Key_K},
        {Qt::Key_F4, Qt::AltModifier, Qt::ALT | Qt::Key_F4},
        {Qt::Key_E, Qt::GroupSwitchModifier | Qt::ControlModifier, Qt::CTRL | Qt::Key_E},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QKeySequence(c.combination).toString().toStdString());
        EXPECT_EQ(WindowShortcutFilter::keyCombination(c.key, c.modifiers), c.combination);
    }
}

// The match is exact in both directions: an extra modifier fails just as a missing one does.
// Ctrl+Shift+E does not start Ctrl+E, and F4 alone does not start Alt+F4.
TEST(WindowShortcutFilterKeys, APressStartsTheSequencesWhoseFirstCombinationItIs)
{
    const struct {
        const char* sequence;
        // Key and modifiers merged into one integer, the form keyCombination returns.
        int pressed;
        bool starts;
    } cases[] = {
        {"Ctrl+E", Qt::CTRL | Qt::Key_E, true},
        {"Ctrl+E", Qt::Key_E, false},
        {"Ctrl+E", Qt::CTRL | Qt::SHIFT | Qt::Key_E, false},
        {"F11", Qt::Key_F11, true},
        {"F11", Qt::CTRL | Qt::Key_F11, false},
        {"Ctrl+F11", Qt::CTRL | Qt::Key_F11, true},
        {"Alt+F4", Qt::ALT | Qt::Key_F4, true},
        {"Alt+F4", Qt::Key_F4, false},
        {"Shift+Meta+K", Qt::SHIFT | Qt::META | Qt::Key_K, true},
        {"Shift+Meta+K", Qt::META | Qt::Key_K, false},
        // The chord starts with its first combination only.
        {"Alt+F7, Alt+F3", Qt::ALT | Qt::Key_F7, true},
        {"Alt+F7, Alt+F3", Qt::ALT | Qt::Key_F3, false},
        {"Alt+F7, Alt+F3", Qt::Key_F7, false},
        {"", Qt::Key_unknown, false},
        {"", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sequence) + " pressed " + QKeySequence(c.pressed).toString().toStdString());
        EXPECT_EQ(WindowShortcutFilter::startsWith(QKeySequence(QString::fromLatin1(c.sequence)), c.pressed), c.starts);
    }
}

// One matching sequence is enough, wherever it stands in the list.
TEST(WindowShortcutFilterKeys, AnyOfSeveralSequences)
{
    const QList<QKeySequence> window = {QKeySequence(QStringLiteral("Ctrl+O")), QKeySequence(QStringLiteral("F9")),
                                        QKeySequence(QStringLiteral("Alt+F7, Alt+F3"))};
    EXPECT_TRUE(WindowShortcutFilter::anyStartsWith(window, Qt::CTRL | Qt::Key_O));
    EXPECT_TRUE(WindowShortcutFilter::anyStartsWith(window, Qt::Key_F9));
    // A chord counts through its first combination here too, so Alt+F7 is matched before Alt+F3
    // has been pressed.
    EXPECT_TRUE(WindowShortcutFilter::anyStartsWith(window, Qt::ALT | Qt::Key_F7));
    EXPECT_FALSE(WindowShortcutFilter::anyStartsWith(window, Qt::CTRL | Qt::Key_E));
    // An empty list has nothing to match, so the answer is false for a press that would start
    // Ctrl+E.
    EXPECT_FALSE(WindowShortcutFilter::anyStartsWith({}, Qt::CTRL | Qt::Key_E));
}
