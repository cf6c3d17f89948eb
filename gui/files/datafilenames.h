#pragma once
// Names of the program's data files in the open and save dialogs.

#include <QString>

// Filters of the open and the save dialogs. Qt's own dialog matches without
// regard to case, but a desktop's native dialog may not, and would hide files
// named on systems that do not tell case apart.
QString openDataFilter();
QString saveDataFilter();

// A name chosen in the save dialog without a suffix gets ".vdf"; a name with
// any suffix is kept.
QString withDataFileSuffix(const QString& fileName);
