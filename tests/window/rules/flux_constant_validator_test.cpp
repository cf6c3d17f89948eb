// Which texts of the flux-ion constant fields stand for a constant, and what
// a field left with a refused text returns to.
#include "fluxconstantvalidator.h"

#include <gtest/gtest.h>

#include <optional>

TEST(FluxConstantValidator, AcceptsOnlyWholeNumbersInRangeInTheCLocale)
{
    const struct
    {
        const char* text;
        std::optional<double> constant;
    } cases[] = {
        {"1.45175117E6", 1451751.17},
        {"2.5e6", 2.5e6},
        {"0", 0.0},
        {"1e12", 1e12},
        {"123456.123456789", 123456.123456789},
        // Beyond the range, on the way there, or no number at all.
        {"1e13", std::nullopt},
        {"1e40", std::nullopt},
        {"1e400", std::nullopt},
        {"-1", std::nullopt},
        {"1.1234567891", std::nullopt},
        {"", std::nullopt},
        {"1e", std::nullopt},
        {"1e-", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        // Files and the number conversion know no group separator.
        {"1,5", std::nullopt},
        {"1,000", std::nullopt},
        {" 5", std::nullopt},
    };
    const FluxConstantValidator validator;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(validator.constantOf(QString::fromLatin1(c.text)), c.constant);
        QString text = QString::fromLatin1(c.text);
        int pos = text.size();
        EXPECT_EQ(validator.validate(text, pos) == QValidator::Acceptable, c.constant.has_value());
    }
}

TEST(FluxConstantValidator, FixupReturnsToTheTextInForce)
{
    FluxConstantValidator validator;
    QString text = QStringLiteral("1e400");
    validator.fixup(text);
    EXPECT_EQ(text, QStringLiteral("1e400")) << "nothing in force yet";
    validator.setTextInForce(QStringLiteral("1.45175117E6"));
    validator.fixup(text);
    EXPECT_EQ(text, QStringLiteral("1.45175117E6"));
}
