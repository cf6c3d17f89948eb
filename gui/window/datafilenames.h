#pragma once
// Names of the program's data files in the open and save dialogs.

#include <QString>

// Filters of the open and the save dialogs. File systems that tell case
// apart would otherwise hide files named on systems that do not.
QString openDataFilter();
QString saveDataFilter();

// A saved name without a suffix gets ".vdf"; a name with any suffix is kept.
QString withDataFileSuffix(const QString& fileName);
