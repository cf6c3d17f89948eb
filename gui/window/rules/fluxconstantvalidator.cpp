/*
 * Accepts flux constants in C-locale notation and restores the text in force when an edit ends on
 * something unacceptable. The owner must store that text after each accepted change, since nothing
 * here updates it.
 */
#include "fluxconstantvalidator.h"

#include <QLocale>

namespace {

constexpr double largestConstant = 1000000000000.0;
constexpr int constantDecimals = 9;

QLocale fileLocale()
{
    // A group separator would make text that the number conversion refuses.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return c;
}

} // namespace

FluxConstantValidator::FluxConstantValidator(QObject* parent)
    : QDoubleValidator(0.0, largestConstant, constantDecimals, parent)
{
    setLocale(fileLocale());
}

void FluxConstantValidator::fixup(QString& input) const
{
    if (!textInForce_.isEmpty())
        input = textInForce_;
}

std::optional<double> FluxConstantValidator::constantOf(const QString& text) const
{
    // validate takes its text by non-const reference, hence the copy.
    QString copy = text;
    int pos = 0;
    if (validate(copy, pos) != Acceptable)
        return std::nullopt;
    return text.toDouble();
}
