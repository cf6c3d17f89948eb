/*
 * Compares the prefix as plain text, so "a..b" and an empty prefix both pass.
 */
#include "autosaveprefix.h"

bool isAutoSavePrefixAllowed(const QString& prefix)
{
    return !prefix.contains(QLatin1Char('/')) && !prefix.contains(QLatin1Char('\\')) &&
           prefix != QLatin1String("..");
}
