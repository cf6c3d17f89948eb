#pragma once

#include <QString>

// The autosave file name is "<directory>/<prefix><time>.vdf": a prefix that
// holds a path separator, or is "..", would put the file somewhere other than
// the chosen directory. Both separators are refused so a settings file moved
// between systems cannot smuggle one in either.
bool isAutoSavePrefixAllowed(const QString& prefix);
