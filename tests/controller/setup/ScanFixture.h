// A controller connected to the default simulated unit without the connect
// sequence: the module opened directly, a realistic calibration image, the
// default block written once. Gives the blocks written and the log lines of
// each step, and runs every wait on a fake clock.
#ifndef TEST_SCANFIXTURE_H
#define TEST_SCANFIXTURE_H

#include "FakeClock.h"
#include "RaftonCntrl.h"
#include "usbmodule_control.h"
#include "usbmodule_fpga_control.h"
#include "usbmodule_ttl_control.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace scantest {

// Calibration of a realistic unit: DAC codes of 12-bit channels a and b
// around mid-scale, a 16-bit channel c with a separate positive pair.
inline void giveCalibration(RaftonCntrl& c, bool secondVariant)
{
    const double dac[4][2] = {{2048.0, 10.0}, {2000.5, 20.0}, {32768.0, 100.0}, {32000.0, 90.0}};
    const double range[3][2] = {{-150.0, 150.0}, {-80.0, 80.0}, {-300.0, 300.0}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 2; ++k)
            c.cal_dac[i][k] = dac[i][k];
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 2; ++k)
            c.vRange[i][k] = range[i][k];
    const double ranges[4] = {5e-6, 5e-5, 2e-4, 2e-3};
    for (int i = 0; i < 4; ++i)
        c.iRange[i] = ranges[i];
    c.secondVariant = secondVariant;
    c.hwFlags = secondVariant ? 2u : 0u;
}

struct LogLine {
    bool error;
    std::string text;
};

inline std::string readAll(const char* name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One token per block or read-back transfer: 'C' clear FIFO or '-', 'R' run
// flag or '-', then 'q' for a read-back request, 'x' for a reset, and '!'
// when the transfer failed; "rd" for a read, "rd!" when it failed.
inline std::string transfers(const std::vector<usbsim::JournalEntry>& journal)
{
    std::string out;
    for (const auto& e : journal) {
        std::string token;
        if (e.op == usbsim::Op::WriteData && e.data.size() == 64) {
            usbsim::Packet p;
            std::copy(e.data.begin(), e.data.end(), p.begin());
            const usbsim::UnitBlock b = usbsim::decodeBlock(p);
            token = std::string(b.cmdClearFifo ? "C" : "-") + (b.run ? "R" : "-") + (b.readCsr ? "q" : "") +
                    (b.cmdReset ? "x" : "");
        } else if (e.op == usbsim::Op::ReadData) {
            token = "rd";
        } else {
            continue;
        }
        if (e.result == 0)
            token += "!";
        out += (out.empty() ? "" : " ") + token;
    }
    return out;
}

class ScanFixture : public ::testing::Test {
protected:
    void SetUp() override { SetUpUnit(false); }

    void SetUpUnit(bool secondVariant)
    {
        usbsim::reset();
        usbsim::recordJournal(true);
        usbsim::setInstantPacing(true);
        usbsim::setTtlLockReads(0);
        c = std::make_unique<RaftonCntrl>();
        char names[128] = {};
        ASSERT_TRUE(QuickUsbFindModules(names, sizeof names));
        ASSERT_TRUE(QuickUsbOpen(&c->qHandle, names));
        giveCalibration(*c, secondVariant);
        c->setDefaultConfigParameters();
        ASSERT_TRUE(c->writeFpgaConfigParameters(true, true));
        c->connected = true;
        mark();
    }

    // Starts a new step: transfers, waits and log lines are counted from here.
    void mark()
    {
        usbsim::clearJournal();
        clock.clearSleeps();
        logMark = readAll("veltor.log").size();
    }

    std::string transfersSinceMark() const { return transfers(usbsim::journal()); }

    std::vector<LogLine> logSinceMark() const
    {
        const std::string all = readAll("veltor.log");
        const std::string text = all.size() > logMark ? all.substr(logMark) : std::string();
        std::vector<LogLine> lines;
        static const std::string tags[] = {"[ERROR:  ", "[WARNING:", "[MESSAGE:"};
        size_t at = 0;
        while (at < text.size()) {
            size_t next = std::string::npos;
            for (const auto& t : tags) {
                const size_t found = text.find(t, at + 1);
                if (found < next)
                    next = found;
            }
            const std::string line = text.substr(at, next == std::string::npos ? std::string::npos : next - at);
            const size_t close = line.find("] ");
            lines.push_back({line.rfind("[ERROR:", 0) == 0, close == std::string::npos ? line : line.substr(close + 2)});
            at = next == std::string::npos ? text.size() : next;
        }
        return lines;
    }

    // The error texts of the member itself (the block writer's own line left out).
    std::vector<std::string> memberErrors() const
    {
        std::vector<std::string> out;
        for (const auto& l : logSinceMark())
            if (l.error && l.text.rfind("Failed to writeFpgaConfigParameters", 0) != 0)
                out.push_back(l.text);
        return out;
    }

    bool logged(const std::string& text) const
    {
        for (const auto& l : logSinceMark())
            if (l.text == text)
                return true;
        return false;
    }

    FakeClock clock;
    std::unique_ptr<RaftonCntrl> c;
    size_t logMark = 0;
};

} // namespace scantest

#endif
