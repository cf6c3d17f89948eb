// The results box shows the plot's ion flux density; the flux-ion constant
// field (and its copy in the reduced bottom frame) passes a complete number
// to the plot, and only such a number goes into the settings file and back.
#include "mainwin_form_fixture.h"
#include "mainwin_test_access.h"

#include "traceplotter.h"

#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

class MainWinFluxTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initProgramResources(); }

    void SetUp() override
    {
        window = std::make_unique<MainWinTestAccess>();
        window->show();
    }

    // One time-averaged acquisition: a retarding sweep over 0..49 V with the
    // collector current rising in a step at 25 V, as ions of that energy
    // stop arriving.
    void addAcquisition()
    {
        const unsigned n = 50;
        std::vector<double> data(2 * n);
        for (unsigned j = 0; j < n; ++j) {
            data[j] = j;
            data[n + j] = -1e-6 / (1.0 + std::exp((j - 25.0) / 3.0));
        }
        window->plotter().addData(data.data(), 1, n, 1.0, 0);
    }

    // The flux-ion constant as the settings file holds it.
    static QString storedConstant()
    {
        const QSettings file(QStringLiteral("veltor.ini"), QSettings::IniFormat);
        return file.value(QStringLiteral("MainWin/fluxIonConstant")).toString();
    }

    std::unique_ptr<MainWinTestAccess> window;
};

TEST_F(MainWinFluxTest, TheFluxShowsInThreeSignificantDigits)
{
    // Until the plot reports, the form's text stays.
    EXPECT_EQ(window->ui.ionFluxEdit->text(), QStringLiteral("- [mA/m2]"));
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0[A/m2]"},
        {1234.5, "1.23e+03[A/m2]"},
        {0.5, "0.5[A/m2]"},
        {12.345, "12.3[A/m2]"},
        {-2.5e-5, "-2.5e-05[A/m2]"},
        {inf, "inf[A/m2]"},
        {-inf, "-inf[A/m2]"},
        {std::numeric_limits<double>::quiet_NaN(), "nan[A/m2]"},
    };
    for (const auto& c : cases) {
        emit window->plotter().ionFluxDensityChanged(c.value);
        EXPECT_EQ(window->ui.ionFluxEdit->text(), QString::fromLatin1(c.text)) << c.value;
    }
}

TEST_F(MainWinFluxTest, OnlyACompleteNumberReachesThePlot)
{
    QSignalSpy flux(&window->plotter(), &TracePlotter::ionFluxDensityChanged);
    QLineEdit* field = window->ui.fluxIonConstant;
    field->setText(QStringLiteral("2"));
    addAcquisition();
    ASSERT_FALSE(flux.isEmpty());
    const double atTwo = flux.takeLast().at(0).toDouble();
    ASSERT_NE(atTwo, 0.0);
    EXPECT_EQ(window->ui.ionFluxEdit->text(), QStringLiteral("%1[A/m2]").arg(atTwo, 0, 'g', 3));

    // Typed on from "2" to "2e-3": the intermediate texts change nothing.
    field->setFocus();
    field->setCursorPosition(1);
    flux.clear();
    QTest::keyClick(field, Qt::Key_E);
    QTest::keyClick(field, Qt::Key_Minus);
    EXPECT_EQ(field->text(), QStringLiteral("2e-"));
    EXPECT_TRUE(flux.isEmpty()) << "an incomplete number reached the plot";
    QTest::keyClick(field, Qt::Key_3);
    ASSERT_EQ(flux.size(), 1);
    EXPECT_DOUBLE_EQ(flux.takeLast().at(0).toDouble(), atTwo * 1e-3);

    field->clear();
    EXPECT_TRUE(flux.isEmpty());
    // The copy in the reduced bottom frame drives the same constant.
    window->ui.fluxIonConstant_2->setText(QStringLiteral("4"));
    EXPECT_EQ(field->text(), QStringLiteral("4"));
    ASSERT_EQ(flux.size(), 1);
    EXPECT_DOUBLE_EQ(flux.takeLast().at(0).toDouble(), atTwo * 2);
}

TEST_F(MainWinFluxTest, TypingBeyondTheRangeNeverReachesThePlot)
{
    QLineEdit* fields[2] = {window->ui.fluxIonConstant, window->ui.fluxIonConstant_2};
    addAcquisition();
    // Typed key by key over a field holding 2: the plot keeps the last
    // prefix that was a whole number in range ("1e4" on the way to "1e400",
    // never 1e40); Return then puts that number back into the field.
    const struct
    {
        const char* typed;
        double constant;
        const char* afterReturn;
    } cases[] = {
        {"1e400", 1e4, "1e4"},
        {"2e13", 20.0, "2e1"},
        {"1e-", 1.0, "1"},
        {".", 2.0, "2"},
    };
    for (QLineEdit* field : fields)
        for (const auto& c : cases) {
            SCOPED_TRACE(field->objectName().toStdString() + " " + c.typed);
            fields[0]->setText(QStringLiteral("2"));
            field->setFocus();
            field->selectAll();
            QTest::keyClicks(field, QString::fromLatin1(c.typed));
            EXPECT_EQ(field->text(), QString::fromLatin1(c.typed)) << "the field keeps what is being typed";
            EXPECT_EQ(window->plotter().fluxIonConstant(), c.constant);
            QTest::keyClick(field, Qt::Key_Return);
            EXPECT_EQ(fields[0]->text(), QString::fromLatin1(c.afterReturn));
            EXPECT_EQ(fields[1]->text(), QString::fromLatin1(c.afterReturn));
            EXPECT_EQ(window->plotter().fluxIonConstant(), c.constant);
        }
}

TEST_F(MainWinFluxTest, ARefusedTextFromElsewhereGivesWayToTheConstantInForce)
{
    QLineEdit* fields[2] = {window->ui.fluxIonConstant, window->ui.fluxIonConstant_2};
    fields[0]->setText(QStringLiteral("3.5E6"));
    ASSERT_EQ(window->plotter().fluxIonConstant(), 3.5e6);
    // As a settings or data file would set it, into either field.
    for (QLineEdit* field : fields)
        for (const char* text : {"1e400", "1e40", "-4", "abc", ""}) {
            SCOPED_TRACE(field->objectName().toStdString() + " " + text);
            field->setText(QString::fromLatin1(text));
            EXPECT_EQ(fields[0]->text(), QStringLiteral("3.5E6"));
            EXPECT_EQ(fields[1]->text(), QStringLiteral("3.5E6"));
            EXPECT_EQ(window->plotter().fluxIonConstant(), 3.5e6);
        }
}

TEST_F(MainWinFluxTest, ATextLeftBeyondTheRangeAtCloseIsNeitherStoredNorBroughtBack)
{
    for (const char* typedInto : {"fluxIonConstant", "fluxIonConstant_2"}) {
        SCOPED_TRACE(typedInto);
        window = std::make_unique<MainWinTestAccess>();
        window->show();
        window->ui.fluxIonConstant->setText(QStringLiteral("2"));
        // Typed on to "1e400" and left there: the plot took 1e4 on the way.
        auto* field = window->findChild<QLineEdit*>(QString::fromLatin1(typedInto));
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("1e400"));
        ASSERT_EQ(field->text(), QStringLiteral("1e400"));
        ASSERT_EQ(window->plotter().fluxIonConstant(), 1e4);
        ASSERT_TRUE(window->close());
        window.reset();
        EXPECT_EQ(storedConstant(), QStringLiteral("1e4"));

        // The next start: both fields show the constant the plot uses.
        window = std::make_unique<MainWinTestAccess>();
        EXPECT_EQ(window->ui.fluxIonConstant->text(), QStringLiteral("1e4"));
        EXPECT_EQ(window->ui.fluxIonConstant_2->text(), QStringLiteral("1e4"));
        EXPECT_EQ(window->plotter().fluxIonConstant(), 1e4);
    }
}

TEST_F(MainWinFluxTest, ARefusedTextInAFileReachesNeitherField)
{
    const QString refused[] = {QStringLiteral("1e400"), QStringLiteral("-4"), QStringLiteral("abc"), QString()};
    for (const QString& text : refused) {
        SCOPED_TRACE(text.toStdString());
        {
            QSettings file(QStringLiteral("veltor.ini"), QSettings::IniFormat);
            file.setValue(QStringLiteral("MainWin/fluxIonConstant"), text);
        }
        // From the settings file it counts as missing: the default.
        window = std::make_unique<MainWinTestAccess>();
        EXPECT_EQ(window->ui.fluxIonConstant->text(), QStringLiteral("1.45175117E6"));
        EXPECT_EQ(window->ui.fluxIonConstant_2->text(), QStringLiteral("1.45175117E6"));
        EXPECT_EQ(window->plotter().fluxIonConstant(), 1.45175117e6);

        // A data file holding it leaves the constant in force.
        window->ui.fluxIonConstant->setText(QStringLiteral("3.5E6"));
        {
            QSettings file(QStringLiteral("refused.vdf"), QSettings::IniFormat);
            file.setValue(QStringLiteral("MainWin/fluxIonConstant"), text);
        }
        window->readSettings(QStringLiteral("refused.vdf"));
        EXPECT_EQ(window->ui.fluxIonConstant->text(), QStringLiteral("3.5E6"));
        EXPECT_EQ(window->ui.fluxIonConstant_2->text(), QStringLiteral("3.5E6"));
        EXPECT_EQ(window->plotter().fluxIonConstant(), 3.5e6);
        window.reset();
        QFile::remove(QStringLiteral("veltor.ini"));
        QFile::remove(QStringLiteral("refused.vdf"));
    }
}

TEST_F(MainWinFluxTest, TheTwoConstantFieldsMirrorWithoutMovingTheCursor)
{
    QLineEdit* fields[2] = {window->ui.fluxIonConstant, window->ui.fluxIonConstant_2};
    for (int typedIn : {0, 1}) {
        SCOPED_TRACE(typedIn == 0 ? "main field" : "copy");
        QLineEdit* typed = fields[typedIn];
        QLineEdit* other = fields[1 - typedIn];
        typed->setText(QStringLiteral("12345"));
        EXPECT_EQ(other->text(), QStringLiteral("12345"));
        typed->setFocus();
        typed->setCursorPosition(2);
        QTest::keyClick(typed, Qt::Key_9);
        QTest::keyClick(typed, Qt::Key_8);
        EXPECT_EQ(typed->text(), QStringLiteral("1298345"));
        EXPECT_EQ(typed->cursorPosition(), 4);
        EXPECT_EQ(other->text(), QStringLiteral("1298345"));
    }
}

} // namespace
