#pragma once
// The shape of the INI text the settings class writes, so that a text cut
// short is told from a whole one without comparing values (a value the class
// cannot write back exactly, such as a NaN, still makes a whole text).
//
// The class writes one group after another: a header line for each group
// (the first part of a key's path, "General" for the keys at the top), one
// line for each key, whatever its value (line breaks inside values are
// escaped), and an empty line between two groups. A text cut anywhere loses
// at least one of these lines, or the line break that ends its last line.

#include <QByteArray>
#include <QStringList>

// Line breaks in the whole text for the keys of one settings object.
int iniLineBreaksFor(const QStringList& keys);

// True when `text` holds every line the keys give, each ended.
bool isWholeIniText(const QByteArray& text, const QStringList& keys);
