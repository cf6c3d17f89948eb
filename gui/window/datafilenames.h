#pragma once
// Names of the program's data files in the open and save dialogs.

#include <QString>

// Filters of the open and the save dialogs; the dialogs match them without
// regard to case.
QString openDataFilter();
QString saveDataFilter();

// A name chosen in the save dialog without a suffix gets ".vdf"; a name with
// any suffix is kept.
QString withDataFileSuffix(const QString& fileName);
