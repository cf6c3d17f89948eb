/*
 * Lets a Qt input field accept an edit only when isAutoSavePrefixAllowed passes the whole text.
 */
#include "autosaveprefixvalidator.h"

AutoSavePrefixValidator::AutoSavePrefixValidator(QObject* parent) : QValidator(parent) {}

QValidator::State AutoSavePrefixValidator::validate(QString& input, int&) const
{
    return isAutoSavePrefixAllowed(input) ? Acceptable : Invalid;
}
