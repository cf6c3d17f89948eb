/*
 * Tests whether a text may serve as autosave prefix and applies that test to a Qt input field.
 */
#include "autosaveprefix.h"

bool isAutoSavePrefixAllowed(const QString& prefix)
{
    return !prefix.contains(QLatin1Char('/')) && !prefix.contains(QLatin1Char('\\')) &&
           prefix != QLatin1String("..");
}

AutoSavePrefixValidator::AutoSavePrefixValidator(QObject* parent) : QValidator(parent) {}

QValidator::State AutoSavePrefixValidator::validate(QString& input, int&) const
{
    // Never Intermediate, so Qt rejects the offending edit outright; an empty prefix passes.
    return isAutoSavePrefixAllowed(input) ? Acceptable : Invalid;
}
