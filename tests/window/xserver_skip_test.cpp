// The test programs meant for a real X server, started where there is none:
// each says so in one line and exits with CTest's skip code instead of being
// aborted by Qt's platform plugin. A program on the offscreen platform runs
// its tests without any display.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

namespace {

struct Finished {
    bool normalExit = false;
    int code = -1;
    QString out;
    QString err;
};

Finished run(const QString& program, const QProcessEnvironment& environment, const QStringList& arguments = {})
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VELTOR_BINARY_DIR "/bin/") + program, arguments);
    Finished finished;
    // A bound far beyond the need, against a hang: the skip comes before any
    // test runs.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return finished;
    }
    finished.normalExit = process.exitStatus() == QProcess::NormalExit;
    finished.code = process.exitCode();
    finished.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    finished.err = QString::fromLocal8Bit(process.readAllStandardError());
    return finished;
}

QProcessEnvironment withPlatform(const char* platform)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(platform));
    environment.remove(QStringLiteral("DISPLAY"));
    return environment;
}

// A display number no X server here answers: no socket of that name.
QString absentDisplay()
{
    for (int number = 59999; number > 59000; --number)
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
            return QStringLiteral(":%1").arg(number);
    return {};
}

} // namespace

TEST(XServerSkip, ProgramsForARealXServerSkipInOneLineWithoutOne)
{
    const QString absent = absentDisplay();
    ASSERT_FALSE(absent.isEmpty());
    for (const char* program : {"mainwin_shortcut_keys_xcb_test", "end_to_end_test"}) {
        const struct {
            QString display; // empty: DISPLAY unset
            QString why;
        } cases[] = {
            {QString(), QStringLiteral("no X server: DISPLAY is not set")},
            {absent, QStringLiteral("no X server reachable at DISPLAY=") + absent},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(program) + " with DISPLAY " + c.display.toStdString());
            QProcessEnvironment environment = withPlatform("xcb");
            if (!c.display.isEmpty())
                environment.insert(QStringLiteral("DISPLAY"), c.display);
            const Finished finished = run(QString::fromLatin1(program), environment);
            EXPECT_TRUE(finished.normalExit) << "aborted:\n" << finished.err.toStdString();
            EXPECT_EQ(finished.code, 77);
            EXPECT_EQ(finished.out.toStdString(), program + (": skipped, " + c.why.toStdString()) + "\n");
            EXPECT_EQ(finished.err.toStdString(), "");
        }
    }
}

TEST(XServerSkip, OffscreenProgramsRunWithoutADisplay)
{
    const Finished finished = run(QStringLiteral("layout_rules_test"), withPlatform("offscreen"));
    EXPECT_TRUE(finished.normalExit);
    EXPECT_EQ(finished.code, 0) << finished.out.toStdString();
    EXPECT_TRUE(finished.out.contains(QStringLiteral("[  PASSED  ]"))) << finished.out.toStdString();
}
