#pragma once
// The header text that opens a spreadsheet export when the user asks for
// one, from the data set's header: a "HEADER" line, then one line per value,
// each the key, the delimiter and the value, and an empty line.

#include <QString>

// Line breaks inside a value (values come from data files too) become
// spaces, so every value stays on its key's line.
QString exportHeaderText(const QString& delimiter, const QString& deviceName, const QString& date,
                         const QString& softwareVersion, const QString& apiVersion);
