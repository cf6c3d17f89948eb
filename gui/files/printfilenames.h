#pragma once
// Names the print dialogs propose.

#include <QString>

// The name the PDF or the SVG dialog proposes, from `lastPrinted`, the last
// file printed to either (the one name both dialogs keep): its folder and
// base name with `suffix` in place of the other output's ".pdf" or ".svg",
// in any case. A name of the dialog's own kind, a folder or a name ending
// otherwise is proposed as it is.
QString printNameProposal(const QString& lastPrinted, const QString& suffix);
