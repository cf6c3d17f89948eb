/*
 * Checks the message log through its output: constructing a controller writes the header and fixes
 * the file name, messages follow through RAFTON_LOG or logMessage, and the tests read the file
 * back as text. The logger's state outlives a single controller, so the fixture resets it before
 * and after each test. The LoggerTest cases therefore each build a RaftonCntrl of their own to get
 * a header.
 */
#include "core/MsgLogger.h"
#include "RaftonCntrl.h"
#include "usbmodule_control.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Reads in binary so line feeds compare unchanged. A file that cannot be opened gives an empty
// string.
std::string readFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rafton::resetLoggerForTest();
        usbsim::reset();
        for (const char* name : {"veltor.log"})
            unlink(name);
    }
    void TearDown() override { rafton::resetLoggerForTest(); }
};

TEST_F(LoggerTest, FirstObjectWritesTheHeaderOnceAndTruncatesOnce)
{
    {
        // The inner scope closes this stream, so the old text is on disk before the logger opens
        // the file.
        std::ofstream old("veltor.log");
        old << "left over from an earlier run\n";
    }
    RaftonCntrl first;
    const std::string afterFirst = readFile("veltor.log");
    EXPECT_EQ(afterFirst.find("left over"), std::string::npos);
    // rfind with position 0 can match only at the start, so this means "begins with".
    EXPECT_EQ(afterFirst.rfind("\n******************** Logged by Veltor MsgLogger ********************\n\n", 0), 0u);
    EXPECT_NE(afterFirst.find("\tAPI Version: 2.5.0\n"), std::string::npos);
    EXPECT_TRUE(std::regex_search(afterFirst, std::regex("\tLog Date: [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d "
                                                         "\\d\\d:\\d\\d:\\d\\d \\d{4}\n\n")));
    EXPECT_NE(afterFirst.find("\n" + std::string(68, '*') + "\n\n"), std::string::npos);
    EXPECT_STREQ(first.getLogFileName(), "veltor.log");

    RAFTON_LOG(rafton::LOG_MESSAGE, "between the objects\n");
    RaftonCntrl second;
    const std::string afterSecond = readFile("veltor.log");
    // The earlier content must be an unchanged prefix of the later one.
    EXPECT_EQ(afterSecond.rfind(afterFirst, 0), 0u) << "the second object must not truncate";
    size_t headers = 0;
    for (size_t at = afterSecond.find("Logged by Veltor"); at != std::string::npos;
         at = afterSecond.find("Logged by Veltor", at + 1))
        ++headers;
    EXPECT_EQ(headers, 1u);
    EXPECT_NE(afterSecond.find("between the objects\n"), std::string::npos);
}

TEST_F(LoggerTest, ModeAtHeaderTimeChoosesTheFile)
{
    struct Case {
        int mode;
        const char* pattern;
    };
    // Mode 0 has to come first: its checks need veltor.log to be absent, and mode 1 creates it.
    const Case cases[] = {{0, "^$"}, {1, "^veltor\\.log$"}, {2, "^veltor_\\d{14}\\.log$"}};
    for (const Case& c : cases) {
        // The name is chosen when the header is written, so each mode needs a logger that has not
        // written one yet.
        rafton::resetLoggerForTest();
        rafton::setLogMode(c.mode);
        RaftonCntrl object;
        const std::string name = object.getLogFileName();
        EXPECT_TRUE(std::regex_match(name, std::regex(c.pattern))) << c.mode << ": " << name;
        if (c.mode == 0) {
            EXPECT_NE(access("veltor.log", F_OK), 0);
            testing::internal::CaptureStderr();
            RAFTON_LOG(rafton::LOG_ERROR, "goes to stderr only\n");
            EXPECT_NE(testing::internal::GetCapturedStderr().find("] goes to stderr only\n"), std::string::npos);
            EXPECT_NE(access("veltor.log", F_OK), 0);
        } else {
            EXPECT_NE(readFile(name).find("Logged by Veltor"), std::string::npos);
        }
    }
}

TEST_F(LoggerTest, SetLoggingIgnoresOutOfRangeModesAndReturnsTheArgument)
{
    RaftonCntrl object;
    // Pairs of argument and resulting mode. The order matters: 5, -1 and 3 are ignored, so the
    // mode stays at the 1 set by the third pair.
    const int cases[][2] = {{0, 0}, {2, 2}, {1, 1}, {5, 1}, {-1, 1}, {3, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(object.setLogging(c[0]), c[0]);
        EXPECT_EQ(rafton::logMode(), c[1]) << "after setLogging(" << c[0] << ")";
    }
}

TEST_F(LoggerTest, LoggingSwitchedOffAfterHeaderKeepsTheNameAndStopsWriting)
{
    RaftonCntrl object;
    object.setLogging(0);
    RAFTON_LOG(rafton::LOG_ERROR, "not in the file\n");
    // Mode 2 would pick a dated name at header time; here it only resumes writing to the file
    // already chosen.
    object.setLogging(2);
    RAFTON_LOG(rafton::LOG_ERROR, "in the file again\n");
    EXPECT_STREQ(object.getLogFileName(), "veltor.log");
    const std::string log = readFile("veltor.log");
    EXPECT_EQ(log.find("not in the file"), std::string::npos);
    EXPECT_NE(log.find("in the file again"), std::string::npos);
}

TEST(LogBaseName, TakesThePartAfterTheLastSeparator)
{
    const char* cases[][2] = {{"src\\RaftonCntrl.cpp", "RaftonCntrl.cpp"},
                              {"/home/build/controller/src/RaftonCntrl.cpp", "RaftonCntrl.cpp"},
                              {"a/b\\c.cpp", "c.cpp"},
                              {"RaftonCntrl.cpp", "RaftonCntrl.cpp"},
                              {"dir/", ""}};
    for (const auto& c : cases)
        EXPECT_STREQ(rafton::logBaseName(c[0]), c[1]) << c[0];
}

TEST_F(LoggerTest, LinesCarryTagBaseNameAndLineAndRunOnWithoutLineFeed)
{
    RaftonCntrl object;
    // No line feed is added for the caller, so the next entry continues on the same line.
    rafton::logMessage(rafton::LOG_ERROR, "src\\RaftonCntrl.cpp", 42, "Rafton is not synchronized");
    rafton::logMessage(rafton::LOG_WARNING, "x/y.cpp", 7, "%s\n", "reason");
    // 9 is no known level and gets the MESSAGE tag.
    rafton::logMessage(9, "z.cpp", 1, "plain %d\n", 3);
    const std::string log = readFile("veltor.log");
    EXPECT_NE(log.find("[ERROR:   RaftonCntrl.cpp:42] Rafton is not synchronized[WARNING: y.cpp:7] reason\n"
                       "[MESSAGE: z.cpp:1] plain 3\n"),
              std::string::npos);
}

TEST_F(LoggerTest, LongMessagesAreCutToTheMessageBuffer)
{
    RaftonCntrl object;
    const std::string longText(1000, 'x');
    rafton::logMessage(rafton::LOG_ERROR, "a.cpp", 1, "%s", longText.c_str());
    rafton::logMessage(rafton::LOG_ERROR, "a.cpp", 2, "end\n");
    const std::string log = readFile("veltor.log");
    // Of the 1000 characters 255 are kept, not counting the prefix. The line feed is missing
    // because the text had none.
    EXPECT_NE(log.find("a.cpp:1] " + std::string(255, 'x') + "[ERROR:   a.cpp:2] end\n"), std::string::npos);
}

TEST_F(LoggerTest, CutMessagesKeepTheirLineFeed)
{
    RaftonCntrl object;
    // %f of -1e300 alone is over 300 characters.
    rafton::logMessage(rafton::LOG_ERROR, "a.cpp", 1, "Minimal number of steps (%f) is 1\n", -1e300);
    rafton::logMessage(rafton::LOG_ERROR, "a.cpp", 2, "%s", (std::string(400, 'y') + "\n").c_str());
    rafton::logMessage(rafton::LOG_ERROR, "a.cpp", 3, "next\n");
    std::istringstream log(readFile("veltor.log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);)
        if (line.find("a.cpp:") != std::string::npos)
            lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("[ERROR:   a.cpp:1] Minimal number of steps (-1000000000", 0), 0u) << lines[0];
    // The cut text is 254 characters plus its line feed, again 255 in all; getline removes the
    // line feed.
    EXPECT_EQ(lines[0].size(), std::string("[ERROR:   a.cpp:1] ").size() + 254);
    EXPECT_EQ(lines[1], "[ERROR:   a.cpp:2] " + std::string(254, 'y'));
    EXPECT_EQ(lines[2], "[ERROR:   a.cpp:3] next");
}

TEST_F(LoggerTest, TwoThreadsNeverMixTheirLines)
{
    RaftonCntrl object;
    // The letter frames each line and the counter appears twice, as line number and in the text,
    // so a piece from the other thread breaks the pattern.
    auto writer = [](char tag) {
        for (int i = 0; i < 1000; ++i)
            rafton::logMessage(rafton::LOG_MESSAGE, "t.cpp", i, "%c%c%c line %04d %c%c%c\n", tag, tag, tag, i,
                               tag, tag, tag);
    };
    std::thread a(writer, 'A'), b(writer, 'B');
    a.join();
    b.join();
    std::istringstream log(readFile("veltor.log"));
    // The \2 back references demand the same letter at both ends of the line.
    const std::regex whole("\\[MESSAGE: t\\.cpp:(\\d+)\\] ([AB])\\2\\2 line (\\d{4}) \\2\\2\\2");
    int counts[2] = {0, 0};
    std::string line;
    while (std::getline(log, line)) {
        if (line.find("t.cpp") == std::string::npos)
            continue;
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, whole)) << line;
        EXPECT_EQ(std::stoi(m[1]), std::stoi(m[3]));
        ++counts[m[2] == "A" ? 0 : 1];
    }
    EXPECT_EQ(counts[0], 1000);
    EXPECT_EQ(counts[1], 1000);
}

TEST_F(LoggerTest, UnwritableFileIsSkipped)
{
    ASSERT_EQ(mkdir("veltor.log", 0755), 0) << "a directory in the file's place cannot be opened";
    RaftonCntrl object;
    RAFTON_LOG(rafton::LOG_ERROR, "still echoed\n");
    EXPECT_STREQ(object.getLogFileName(), "veltor.log");
    // The fixture's unlink does not remove a directory, so leaving it would block the log file of
    // later tests.
    rmdir("veltor.log");
}

TEST_F(LoggerTest, ConstructorLogsWhenTheLibraryVersionCannotBeRead)
{
    // Armed before construction, because the constructor makes the version query.
    usbsim::failOnCall(usbsim::Op::GetDllVersion, 1);
    RaftonCntrl object;
    EXPECT_TRUE(std::regex_search(readFile("veltor.log"),
                                  std::regex("\\[ERROR:   RaftonCntrl\\.cpp:\\d+\\] Failed to get dll version\n")));
    for (uint16_t part : object.qusbDllVer)
        EXPECT_EQ(part, 0u);
}

} // namespace
