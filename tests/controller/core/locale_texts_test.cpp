// The controller's texts under a desktop locale with a decimal comma and
// German day names, as the program's toolkit sets at start: they must read
// exactly as under the C locale.
#include "core/MsgLogger.h"
#include "FakeClock.h"
#include "RaftonCntrl.h"
#include "usbmodule_unit_control.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char* const GERMAN = "de_DE.UTF-8";

// Uses the installed German locale (scripts/deps.sh generates it), or
// compiles one into the sandbox from the system's locale sources.
bool germanLocaleAvailable()
{
    if (std::setlocale(LC_ALL, GERMAN)) {
        std::setlocale(LC_ALL, "C");
        return true;
    }
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd))
        return false;
    const std::string dir = std::string(cwd) + "/locales";
    const std::string command =
        "mkdir -p '" + dir + "' && localedef -i de_DE -f UTF-8 '" + dir + "/" + GERMAN + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) == -1)
        return false;
    setenv("LOCPATH", dir.c_str(), 1);
    const bool ok = std::setlocale(LC_ALL, GERMAN) != nullptr;
    std::setlocale(LC_ALL, "C");
    return ok;
}

std::string readFile(const char* name)
{
    std::ifstream in(name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class LocaleTextsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { available = germanLocaleAvailable(); }
    void SetUp() override
    {
        // The test never skips: without the locale it would pass on a
        // machine where the fault it guards against cannot show.
        if (!available)
            FAIL() << GERMAN << " is not installed and cannot be built from the system's locale sources; "
                   << "run scripts/deps.sh (it installs the locales package and generates the locale)";
        usbsim::reset();
        usbsim::setInstantPacing(true);
        std::ofstream("KV347.rbf", std::ios::binary) << "test image of the first variant";
    }
    void TearDown() override { std::setlocale(LC_ALL, "C"); }

    static bool available;
    FakeClock clock;
};

bool LocaleTextsTest::available = false;

std::string description(RaftonCntrl& c)
{
    std::vector<char> buf(1000);
    int len = static_cast<int>(buf.size());
    EXPECT_EQ(c.getSystemDescription(buf.data(), len), 1);
    return buf.data();
}

std::string imagePrintOut(RaftonCntrl& c)
{
    testing::internal::CaptureStdout();
    c.printI2cMem();
    return testing::internal::GetCapturedStdout();
}

TEST_F(LocaleTextsTest, DescriptionAndImagePrintOutKeepTheDecimalPoint)
{
    RaftonCntrl c;
    ASSERT_EQ(c.connectTo(false), 1);
    const std::string text = description(c);
    const std::string printed = imagePrintOut(c);
    ASSERT_NE(text.find("CH2:  -60.0 [V] to  +60.0 [V]\n"), std::string::npos) << text;
    ASSERT_NE(printed.find("iRange: [6E-06 6E-05 0.00024 0.0024]\n"), std::string::npos) << printed;

    ASSERT_TRUE(std::setlocale(LC_ALL, GERMAN));
    EXPECT_EQ(description(c), text);
    EXPECT_EQ(imagePrintOut(c), printed);
    c.disconnect();
}

TEST_F(LocaleTextsTest, LogHeaderDateAndLinesKeepTheirForm)
{
    rafton::resetLoggerForTest();
    unlink("veltor.log");
    ASSERT_TRUE(std::setlocale(LC_ALL, GERMAN));
    {
        RaftonCntrl c;
        RAFTON_LOG(rafton::LOG_MESSAGE, "step %.1f V\n", 2.5);
    }
    const std::string log = readFile("veltor.log");
    EXPECT_TRUE(std::regex_search(log, std::regex("\tLog Date: (Sun|Mon|Tue|Wed|Thu|Fri|Sat) "
                                                  "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 0-9]\\d ")))
        << log;
    EXPECT_NE(log.find("] step 2.5 V\n"), std::string::npos) << log;
    rafton::resetLoggerForTest();
}

} // namespace
