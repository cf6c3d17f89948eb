// Status bar texts, number in, text out, from the worked values of the
// status bar's description and hand-computed neighbours.
#include "statustexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {
// Converting to std::string makes gtest print mismatches as readable text, and lets the result be
// compared by content with the C strings in the tables.
std::string s(const QString& text) { return text.toStdString(); }
} // namespace

TEST(StatusTexts, InitialLabelTexts)
{
    // The labels carry these texts before there is a value. The four ending in a dash are also
    // what the formatting functions below return for -1, so the two must be changed together. The
    // initial scan number has five spaces before its 0, while scanNumber(0) writes one.
    EXPECT_EQ(s(statustexts::IDLE), "Idle");
    EXPECT_EQ(s(statustexts::SCAN_NO_INITIAL), "Scan No.     0");
    EXPECT_EQ(s(statustexts::MEMORY_UNKNOWN), "Memory     -");
    EXPECT_EQ(s(statustexts::TSCAN_UNKNOWN), "Tscan     -");
    EXPECT_EQ(s(statustexts::FSWEEP_UNKNOWN), "Fsweep     -");
    EXPECT_EQ(s(statustexts::FSYNC_UNKNOWN), "Fsync     -");
    EXPECT_EQ(s(statustexts::NOT_CONNECTED), "Not connected");
    EXPECT_EQ(s(statustexts::CONNECTED), "<font color=\"#060\">Connected");
}

TEST(StatusTexts, ScanNumber)
{
    EXPECT_EQ(s(statustexts::scanNumber(0)), "Scan No. 0");
    EXPECT_EQ(s(statustexts::scanNumber(12345)), "Scan No. 12345");
}

TEST(StatusTexts, Memory)
{
    // A sample counts as 8 bytes. The value is divided by 1024 as long as it is above 999 and a
    // prefix is left, then cut to a whole number. So 124 samples stay 992 B, while 125 make 1000
    // B, hence 0.98 KB, shown as 0. Without a prefix its place holds a space, which gives two
    // spaces before B.
    const struct {
        long samples;
        const char* text;
    } cases[] = {
        {-1, "Memory     -"},
        {0, "Memory 0  B"},
        {100, "Memory 800  B"},
        {124, "Memory 992  B"},
        {125, "Memory 0 KB"},    // 1000 B is above 999: 0.98 KB
        {1000, "Memory 7 KB"},   // 8000 B = 7.8 KB
        {200000, "Memory 1 MB"}, // 1.6 MB
        {134217728, "Memory 1 GB"},
        {1000000000000000L, "Memory 7275 TB"},
        {100000000000000000L, "Memory 727595 TB"}, // no prefix beyond T
    };
    for (const auto& c : cases)
        EXPECT_EQ(s(statustexts::memory(c.samples)), c.text) << c.samples;
}

TEST(StatusTexts, ScanTime)
{
    // The time shown is that of the whole run: 30 s with a count of 10 is 300 s, or 5m 0s. A count
    // of 0 means a single acquisition's time. A unit is used just above its limit, so exactly 1 s
    // is still 1000ms. From seconds upwards fractions are cut, not rounded, and with hours the
    // seconds are dropped: 3725 s is 1h 2m.
    const struct {
        double seconds;
        int runCount;
        const char* text;
    } cases[] = {
        {-1.0, 0, "Tscan     -"},
        {-1.0, 5, "Tscan     -"},
        {0.25, 0, "Tscan 250ms"},
        {0.0005, 0, "Tscan 500us"},
        {30.0, 10, "Tscan 5m 0s"},
        {3725.0, 0, "Tscan 1h 2m"},
        {1.0, 0, "Tscan 1000ms"},
        {0.25, 4, "Tscan 1000ms"}, // the whole run: exactly 1 s
        {0.001, 0, "Tscan 1000us"}, // 1 ms is not above 1
        {0.0123456789, 0, "Tscan 12.3457ms"},
        {0.0, 0, "Tscan 0us"},
        {1.5, 0, "Tscan 1s"},
        {59.9, 0, "Tscan 59s"},
        {2.5, 3, "Tscan 7s"},
        {3599.9, 0, "Tscan 59m 59s"},
        {7200.0, 0, "Tscan 2h 0m"},
        {60.0, 1000000, "Tscan 16666h 40m"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s(statustexts::scanTime(c.seconds, c.runCount)), c.text) << c.seconds << " x " << c.runCount;
}

TEST(StatusTexts, SweepFrequency)
{
    // Below 1 Hz the number has three significant digits and no prefix, so that slow sweeps do not
    // shrink to 0.000. From 1 Hz on it has three decimals and steps of 1000. NaN needs a row of
    // its own because it compares false with everything, so a test for negative values alone would
    // let it through.
    const struct {
        double hertz;
        const char* text;
    } cases[] = {
        {-1.0, "Fsweep     -"},
        {std::numeric_limits<double>::quiet_NaN(), "Fsweep     -"},
        {0.0, "Fsweep 0 Hz"},
        {0.5, "Fsweep 0.5 Hz"},
        {0.00001234, "Fsweep 1.23E-05 Hz"},
        {1.0, "Fsweep 1.000  Hz"},
        {50.0, "Fsweep 50.000  Hz"},
        {999.0, "Fsweep 999.000  Hz"},
        {2500.0, "Fsweep 2.500 KHz"},
        {1e6, "Fsweep 1.000 MHz"},
        {5e15, "Fsweep 5000.000 THz"}, // no prefix beyond T
    };
    for (const auto& c : cases)
        EXPECT_EQ(s(statustexts::sweepFrequency(c.hertz)), c.text) << c.hertz;
}

TEST(StatusTexts, SyncFrequency)
{
    // The values -1 to -4 are states and not frequencies, and each has its own text. They are
    // matched exactly, as the -5 row shows. Unlike the sweep frequency, 0 is written with three
    // decimals here, and the prefixes end at G, so 5e12 stays at 5000 GHz.
    const struct {
        double hertz;
        const char* text;
    } cases[] = {
        {-1.0, "Fsync     -"},
        {-2.0, "Fsync    <font color=\"#60c\"> TOO LOW"},
        {-3.0, "Fsync    <font color=\"#60c\">TOO HIGH"},
        {-4.0, "Fsync  <font color=\"#60c\">UNKNOWN"},
        {0.0, "Fsync 0.000  Hz"},
        {50.0, "Fsync 50.000  Hz"},
        {2000.0, "Fsync 2.000 KHz"},
        {13560000.0, "Fsync 13.560 MHz"},
        {5e12, "Fsync 5000.000 GHz"}, // no prefix beyond G
        {-5.0, "Fsync -5.000  Hz"},   // not a lock state: shown as a number
    };
    for (const auto& c : cases)
        EXPECT_EQ(s(statustexts::syncFrequency(c.hertz)), c.text) << c.hertz;
}

TEST(StatusTexts, Progress)
{
    // In the fourth of ten acquisitions, half done, the share is (3 + 0.5) / 10 = 35 %, and the
    // time left is 600 - 180 - 30 = 390 s, or 00:06:30. Shares and seconds are cut, not rounded:
    // three of four done plus 10 % is 77.5, shown as 77, and 10.8 - 8 = 2.8 s is shown as 2.
    const struct {
        const char* what;
        bool scanning;
        int percent;
        double seconds;
        int elapsed, scanCount, runCount;
        const char* state;
        // True when the text carries progress and time left, which takes a total of at least 5 s.
        // The total is that of the run while its count is not reached, otherwise that of one
        // acquisition: 3 s acquisitions past a count of 2 get no countdown, although 2 x 3 s would
        // be enough.
        bool countdown;
    } cases[] = {
        {"idle", false, 50, 60.0, 30, 3, 10, "Idle", false},
        {"fourth of ten 60 s acquisitions, half done", true, 50, 60.0, 30, 3, 10,
         "Scan Running...   Progress 35%   Time Left 00:06:30", true},
        {"two acquisitions of 1 s", true, 50, 1.0, 0, 1, 2, "Scan Running...", false},
        {"continuous, 4.99 s", true, 50, 4.99, 2, 0, 0, "Scan Running...", false},
        {"continuous, exactly 5 s", true, 20, 5.0, 1, 0, 0, "Scan Running...   Progress 20%   Time Left 00:00:04",
         true},
        {"continuous ignores the count", true, 40, 10.0, 4, 7, 0,
         "Scan Running...   Progress 40%   Time Left 00:00:06", true},
        {"zero fill of the percentage", true, 5, 10.0, 1, 0, 0, "Scan Running...   Progress 05%   Time Left 00:00:09",
         true},
        {"0 % counts no elapsed time", true, 0, 10.0, 99, 0, 0, "Scan Running...   Progress 00%   Time Left 00:00:10",
         true},
        {"100 % counts no elapsed time", true, 100, 10.0, 9, 0, 0,
         "Scan Running...   Progress 100%   Time Left 00:00:10", true},
        {"hours", true, 50, 7384.0, 3692, 0, 0, "Scan Running...   Progress 50%   Time Left 01:01:32", true},
        {"overrun: no negative time", true, 50, 10.0, 30, 0, 0, "Scan Running...   Progress 50%   Time Left 00:00:00",
         true},
        // earlier acquisitions count whole seconds: trunc(2.7 x 3) = 8 s
        {"run of 2.7 s acquisitions", true, 10, 2.7, 0, 3, 4, "Scan Running...   Progress 77%   Time Left 00:00:02",
         true},
        // A run whose count is lowered to, or below, the acquisitions taken
        // goes on until Stop: it shows the current acquisition, as a
        // continuous run does.
        {"count already passed", true, 40, 10.0, 4, 5, 2, "Scan Running...   Progress 40%   Time Left 00:00:06",
         true},
        {"count passed at the start of a read", true, 0, 10.0, 0, 24, 3,
         "Scan Running...   Progress 00%   Time Left 00:00:10", true},
        {"count lowered to the acquisitions taken", true, 40, 10.0, 4, 3, 3,
         "Scan Running...   Progress 40%   Time Left 00:00:06", true},
        {"count passed, short acquisitions", true, 50, 3.0, 1, 4, 2, "Scan Running...", false},
        // Retried sweeps bring the controller's share above 100.
        {"retried sweeps, continuous", true, 130, 10.0, 12, 0, 0,
         "Scan Running...   Progress 100%   Time Left 00:00:00", true},
        {"retried sweeps in the last acquisition of a run", true, 130, 10.0, 12, 9, 10,
         "Scan Running...   Progress 100%   Time Left 00:00:00", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The raw percentage decides whether elapsed time counts, so limiting it to 100 must come
        // afterwards. With 130 %, 12 s elapsed of 10 s leave 0 s; limited first, it would be
        // treated as 100 %, where elapsed time is ignored, and show 10 s.
        const auto p = statustexts::progress(c.scanning, c.percent, c.seconds, c.elapsed, c.scanCount, c.runCount);
        EXPECT_EQ(s(p.state), c.state);
        // The flag is checked beside the text because the caller gets both, and they have to agree
        // on whether a countdown is running.
        EXPECT_EQ(p.countdown, c.countdown);
    }
}
