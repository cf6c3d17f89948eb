#pragma once
// The validator of the two flux-ion constant fields. The plot takes the
// constant only from a text this validator accepts as a whole, and it
// remembers the text in force, so a field left with a text it refuses (an
// exponent beyond the range, an empty field) returns to the constant the
// plot uses instead of showing a number that is not used.

#include <QDoubleValidator>
#include <QString>

#include <optional>

class FluxConstantValidator : public QDoubleValidator
{
public:
    // 0 to 1e12 with up to 9 decimals, read with the C locale like the
    // settings and data files that store the text. The range check takes
    // every number it accepts to be finite: an exponent past the double's
    // range stays intermediate.
    explicit FluxConstantValidator(QObject* parent = nullptr);

    // Called by the field when an edit ends on a text that is not
    // acceptable: the text in force comes back (nothing when none is known).
    void fixup(QString& input) const override;

    // The constant `text` stands for, or nothing when the validator does not
    // accept it as a whole.
    std::optional<double> constantOf(const QString& text) const;

    const QString& textInForce() const { return textInForce_; }
    void setTextInForce(const QString& text) { textInForce_ = text; }

private:
    QString textInForce_;
};
