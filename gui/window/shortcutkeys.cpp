/*
 * Packs a key press into one integer and compares it with the first combination of each sequence.
 */
#include "shortcutkeys.h"

namespace shortcutkeys {

int keyCombination(int key, Qt::KeyboardModifiers modifiers)
{
    const Qt::KeyboardModifiers named =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    return key | int(named);
}

bool startsWith(const QKeySequence& sequence, int combination)
{
    // The empty check must come first, since sequence[0] needs at least one combination.
    return !sequence.isEmpty() && sequence[0] == combination;
}

bool anyStartsWith(const QList<QKeySequence>& sequences, int combination)
{
    for (const QKeySequence& sequence : sequences)
        if (startsWith(sequence, combination))
            return true;
    return false;
}

} // namespace shortcutkeys
