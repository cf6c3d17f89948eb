// A controller wired to the simulated unit by hand for the reader tests: the
// default module opened, a calibration image matching the unit's physics
// (the unit's own ADC pairs, a lead channel of 40 codes a volt), the block's
// defaults, a sweep of 40 steps from 10 V, and the run flag written. Pacing is instant and waits take no real time.
#ifndef TEST_READERFIXTURE_H
#define TEST_READERFIXTURE_H

#include "FakeClock.h"
#include "core/MsgLogger.h"
#include "RaftonCntrl.h"
#include "usbmodule.h"
#include "usbmodule_control.h"
#include "usbmodule_stream_control.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

inline std::string logText()
{
    std::ifstream in("veltor.log", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::size_t countOf(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The level tag ("[ERROR:  ", "[MESSAGE:") that opens the line of text
// holding `what`; empty when no line holds it.
inline std::string tagOfLine(const std::string& text, const std::string& what)
{
    const std::size_t at = text.find(what);
    if (at == std::string::npos)
        return {};
    const std::size_t feed = text.rfind('\n', at);
    return text.substr(feed == std::string::npos ? 0 : feed + 1, 9);
}

class ReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        c.reset();
        clock.reset(); // before the new one: a clock's end restores the system clock
        usbsim::reset();
        usbsim::recordJournal(true);
        usbsim::setInstantPacing(true);
        clock = std::make_unique<FakeClock>();
        c = std::make_unique<RaftonCntrl>();
        char names[128] = {};
        ASSERT_TRUE(QuickUsbFindModules(names, sizeof names));
        ASSERT_TRUE(QuickUsbOpen(&c->qHandle, names));
        // The unit's own ADC pairs, and a lead channel of 40 codes a volt
        // without offset, so that the sweep codes below are whole volts.
        physics = usbsim::streamPhysics();
        physics.dacPair[0] = 0.0;
        physics.dacPair[1] = 40.0;
        usbsim::setStreamPhysics(physics);
        c->cal_dac[0][0] = physics.dacPair[0];
        c->cal_dac[0][1] = physics.dacPair[1];
        c->cal_adc_v[0] = physics.adcVPair[0];
        c->cal_adc_v[1] = physics.adcVPair[1];
        for (int k = 0; k < 4; ++k) {
            c->cal_adc_i[k][0] = physics.adcIPair[k][0];
            c->cal_adc_i[k][1] = physics.adcIPair[k][1];
            c->iRange[k] = physics.fullScale[k];
        }
        c->setDefaultConfigParameters();
        c->connected = true;
        c->fifoSize = 0x10000;
        c->fifoReadBytes = 0x20000;
        c->iv_steps = 40;
        c->v_a_start = 400; // 10 V
        c->v_a_inc = 80;    // 2 V a step
        logStart = logText().size();
    }
    void TearDown() override
    {
        c.reset();
        clock.reset();
        usbsim::reset();
    }

    // Runs the scan as a start would: the run flag with a FIFO clear.
    void run()
    {
        c->stopRequested = false;
        c->run_en = true;
        ASSERT_TRUE(c->writeFpgaConfigParameters(true, false));
        usbsim::clearJournal();
    }
    // The GUI's stop, from whichever thread calls it.
    void stopLikeTheGui() { c->stopScan(); }
    void synchronised(uint32_t period = 192000)
    {
        usbsim::forceTtlStatus(usbsim::TtlStatus{true, false, false, period});
        c->sync_mode = true;
        c->sync_smpl_mult = 24;
        c->sync_smpl_num = 0xFFFFF;
    }
    std::string newLog() const { return logText().substr(logStart); }

    // Blocks the unit received since the last journal clear, run flag and FIFO-clear bit.
    std::vector<std::pair<bool, bool>> blocksWritten() const
    {
        std::vector<std::pair<bool, bool>> out;
        for (const auto& e : usbsim::journal())
            if (e.op == usbsim::Op::WriteData && e.result == 1 && e.data.size() == 64) {
                usbsim::Packet p{};
                std::copy(e.data.begin(), e.data.end(), p.begin());
                const usbsim::UnitBlock b = usbsim::decodeBlock(p);
                if (!b.readCsr)
                    out.emplace_back(b.run, b.cmdClearFifo);
            }
        return out;
    }

    // Expected ADC codes of the simulated physics at a lead-channel code.
    double expectedVoltageCode(unsigned code) const
    {
        return (usbsim::leadVolts(physics, code) - physics.adcVPair[0]) / physics.adcVPair[1];
    }
    double expectedCurrentCode(unsigned code, double usAfterEdge = -1.0, unsigned range = 0) const
    {
        const double amps = usbsim::collectorCurrent(physics, usbsim::leadVolts(physics, code), usAfterEdge);
        return (amps - physics.adcIPair[range][0]) / physics.adcIPair[range][1] + physics.currentOffsetCodes;
    }

    std::unique_ptr<FakeClock> clock;
    std::unique_ptr<RaftonCntrl> c;
    usbsim::StreamPhysics physics;
    std::size_t logStart = 0;
};

#endif
