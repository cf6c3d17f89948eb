#pragma once

#include <QKeySequence>
#include <QList>
#include <Qt>

// Which pressed key starts which shortcut. A key press arrives as a key and
// its modifiers; a shortcut is a sequence of up to four such combinations
// (the hidden chord has two).
namespace shortcutkeys {

// The key with the modifiers a shortcut can name; the keypad flag only says
// where on the keyboard the key sits.
int keyCombination(int key, Qt::KeyboardModifiers modifiers);

// True when `sequence` begins with `combination`: pressing it either fires
// the shortcut or starts its chord.
bool startsWith(const QKeySequence& sequence, int combination);
bool anyStartsWith(const QList<QKeySequence>& sequences, int combination);

} // namespace shortcutkeys
