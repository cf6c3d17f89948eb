#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <Qt>

class QWidget;

// Lets a window's shortcuts win over the editing keys of its fields. Before a
// key press reaches the shortcuts, Qt asks the focused widget whether it
// wants the key for itself (ShortcutOverride). Under the X11 desktops' key
// scheme a line edit, alone or inside a spin box or an editable combo box,
// claims the emacs keys, so Ctrl+E in the DC-bias box would move the cursor
// to the end instead of exporting. The filter turns that question away
// wherever a shortcut of the program is live for the pressed key, and leaves
// every other key to the field.
class WindowShortcutFilter : public QObject {
    Q_OBJECT

public:
    // Watches every key press of the program, on behalf of the shortcuts
    // of `window` and of its child widgets, until it is destroyed.
    explicit WindowShortcutFilter(QWidget* window);
    ~WindowShortcutFilter() override;

    // Which pressed key starts which shortcut. A key press arrives as a key
    // and its modifiers; a shortcut is a sequence of up to four such
    // combinations (the hidden chord has two).
    //
    // The key with the modifiers a shortcut can name; the keypad flag only
    // says where on the keyboard the key sits.
    static int keyCombination(int key, Qt::KeyboardModifiers modifiers);
    // True when `sequence` begins with `combination`: pressing it either
    // fires the shortcut or starts its chord.
    static bool startsWith(const QKeySequence& sequence, int combination);
    static bool anyStartsWith(const QList<QKeySequence>& sequences, int combination);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The key sequences that a key pressed while `focus` has the focus can
    // fire: enabled, visible actions of the window and enabled shortcut
    // objects in it, each within its context.
    QList<QKeySequence> liveShortcuts(const QWidget* focus) const;

    QWidget* window;
};
