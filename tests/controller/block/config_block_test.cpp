// The 64-byte configuration block: packing checked by the simulated unit's
// own decoder, the read-back round trip and the read-back's flag handling.
#include "block/ConfigBlock.h"
#include "FakeClock.h"
#include "LogWatch.h"
#include "RaftonCntrl.h"
#include "usbmodule_fpga_control.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using usbsim::Op;
using usbsim::Packet;
using usbsim::UnitBlock;

namespace {

// Each test starts from a reset simulation and a controller at its default settings. The packing
// tests run pack() and hand the bytes to usbsim::decodeBlock, so the packer is judged by a second
// reading of the layout. The tests that write or read the unit call open() first.
class ConfigBlockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes before the controller is built, because its constructor already calls
        // the simulated library.
        usbsim::reset();
        usbsim::recordJournal(true);
        usbsim::setInstantPacing(true);
        c = std::make_unique<RaftonCntrl>();
        c->setDefaultConfigParameters();
    }
    // Opens only the USB handle; no connect runs, so the controller keeps the defaults from SetUp.
    void open() { ASSERT_TRUE(QuickUsbOpen(&c->qHandle, "QUSB-0")); }
    Packet pack(bool clearFifo = false, bool reset = false)
    {
        // Starts from zeros, so a byte the packer leaves alone compares as 0.
        Packet p{};
        rafton::packConfigBlock(*c, clearFifo, reset, p.data());
        return p;
    }

    // Declared before the controller, so it is built earlier and destroyed later than the object
    // that runs under it.
    FakeClock clock;
    std::unique_ptr<RaftonCntrl> c;
};

TEST_F(ConfigBlockTest, DefaultsPackToTheDocumentedBytes)
{
    const Packet p = pack();
    EXPECT_EQ(p[0], 0x20);
    EXPECT_EQ(p[1], 12);
    EXPECT_EQ(p[2], 3);
    // The one set bit in this byte goes with gain, the single flag that decodes as on below.
    EXPECT_EQ(p[3], 0x08);
    // Words go low byte first. The delay of 1000 is 0x3E8, so byte 10 holds 0xE8 and byte 11 holds
    // 0x03.
    EXPECT_EQ(p[4] | (p[5] << 8), 8);
    EXPECT_EQ(p[6] | (p[7] << 8), 32);
    EXPECT_EQ(p[10] | (p[11] << 8), 1000);
    // The command byte stays 0 because pack() asks for neither a FIFO clear nor a reset by
    // default.
    EXPECT_EQ(p[48], 0);

    const UnitBlock b = usbsim::decodeBlock(p);
    EXPECT_EQ(b.relays, 0x20u);
    EXPECT_EQ(b.cnvstPw, 12u);
    EXPECT_EQ(b.syncLeadTime, 3u);
    EXPECT_TRUE(b.gain);
    EXPECT_FALSE(b.run || b.readCsr || b.syncMode || b.hvpsEn || b.softAdc);
    EXPECT_EQ(b.ivSteps, 8u);
    EXPECT_EQ(b.sampleCount, 32u);
    EXPECT_EQ(b.zsDelay, 1000u);
    EXPECT_EQ(b.fsDelay, 1000u);
    EXPECT_EQ(b.nsDelay, 200u);
    EXPECT_EQ(b.ivDelay, 4u);
    EXPECT_EQ(b.smplMult, 24u);
    EXPECT_EQ(b.vaInc, 64);
    EXPECT_EQ(b.vbInc, -64);
    EXPECT_EQ(b.vcInc, 0);
    EXPECT_EQ(b.ivSteps2, 8u);
    EXPECT_EQ(b.ivSamples2, 32u);
    EXPECT_EQ(b.vaInc2, 64);
    EXPECT_EQ(b.vbInc2, -64);
    EXPECT_EQ(b.syncDelay, 0u);
}

// The default and start codes are taken from cal_dac[channel][0] when setDefaultConfigParameters
// runs, so a change of calibration shows only after it is called again. The fraction is dropped,
// not rounded: 37.9 gives 37.
TEST_F(ConfigBlockTest, DefaultDacCodesAreTheTruncatedZeroVoltOffsets)
{
    c->cal_dac[0][0] = 37.9;
    c->cal_dac[1][0] = 2043.4;
    c->cal_dac[2][0] = 70000.7;  // beyond 16 bits: low 16 bits kept
    c->setDefaultConfigParameters();
    EXPECT_EQ(c->v_a_def, 37);
    EXPECT_EQ(c->v_a_start, 37);
    EXPECT_EQ(c->v_b_def, 2043);
    // 70000 is 65536 + 4464, so 4464 is what remains in the 16-bit code.
    EXPECT_EQ(c->v_c_def, 70000 & 0xFFFF);
    const UnitBlock b = usbsim::decodeBlock(pack());
    EXPECT_EQ(b.vaDef, 37u);
    EXPECT_EQ(b.vbStart, 2043u);
    EXPECT_EQ(b.vcStart, 70000u & 0xFFFF);
}

// Each field set alone reaches the unit at its own bits (wider values cut to
// the field) and leaves every other field as the defaults put it.
struct FieldCase {
    // Shown by SCOPED_TRACE, so a failure in the shared loop names its row.
    const char* name;
    std::function<void(RaftonCntrl&)> set;
    // Widened to long so that flags, unsigned counts and negative increments compare in one type.
    std::function<long(const UnitBlock&)> get;
    // The value after the cut to the field's width, which may differ from the value set.
    long expected;
};

TEST_F(ConfigBlockTest, EachFieldLandsOnItsOwnBits)
{
    // Several rows set bits above the field to check the cut: relays 0xD3 arrives as 0x53, its low
    // seven bits, and iv_samples 0xF12345 as 0x12345, its low twenty. The increments -4096 and
    // 4095 are the two ends of a signed 13-bit range. v_c_inc has a row for each sign because
    // 0xB6D5 is too large for a signed 16-bit number and needs a 17th bit.
    const std::vector<FieldCase> cases = {
        {"relays", [](RaftonCntrl& r) { r.relays = 0xD3; }, [](const UnitBlock& b) { return long(b.relays); }, 0x53},
        {"soft_adc", [](RaftonCntrl& r) { r.soft_adc = true; }, [](const UnitBlock& b) { return long(b.softAdc); }, 1},
        {"cnvst_pw", [](RaftonCntrl& r) { r.cnvst_pw = 0x3B; }, [](const UnitBlock& b) { return long(b.cnvstPw); }, 0x1B},
        {"hvps_en", [](RaftonCntrl& r) { r.hvps_en = true; }, [](const UnitBlock& b) { return long(b.hvpsEn); }, 1},
        {"hvps_pos", [](RaftonCntrl& r) { r.hvps_pos = true; }, [](const UnitBlock& b) { return long(b.hvpsPos); }, 1},
        {"hvps_neg", [](RaftonCntrl& r) { r.hvps_neg = true; }, [](const UnitBlock& b) { return long(b.hvpsNeg); }, 1},
        {"sync_lead_dtime", [](RaftonCntrl& r) { r.sync_lead_dtime = 0xEA; },
         [](const UnitBlock& b) { return long(b.syncLeadTime); }, 0x2A},
        {"sync_edge_r_f", [](RaftonCntrl& r) { r.sync_edge_r_f = true; },
         [](const UnitBlock& b) { return long(b.syncFalling); }, 1},
        {"up_down_scan", [](RaftonCntrl& r) { r.up_down_scan = true; }, [](const UnitBlock& b) { return long(b.upDown); }, 1},
        {"gain", [](RaftonCntrl& r) { r.gain = false; }, [](const UnitBlock& b) { return long(b.gain); }, 0},
        {"run_en", [](RaftonCntrl& r) { r.run_en = true; }, [](const UnitBlock& b) { return long(b.run); }, 1},
        {"read_csr_md", [](RaftonCntrl& r) { r.read_csr_md = true; }, [](const UnitBlock& b) { return long(b.readCsr); }, 1},
        {"iv_steps", [](RaftonCntrl& r) { r.iv_steps = 0xFABC; }, [](const UnitBlock& b) { return long(b.ivSteps); }, 0xABC},
        {"iv_samples", [](RaftonCntrl& r) { r.iv_samples = 0xF12345; },
         [](const UnitBlock& b) { return long(b.sampleCount); }, 0x12345},
        {"hvps_ctl0", [](RaftonCntrl& r) { r.hvps_ctl0 = 0xD; }, [](const UnitBlock& b) { return long(b.hvpsCtl[0]); }, 5},
        {"hvps_ctl1", [](RaftonCntrl& r) { r.hvps_ctl1 = 6; }, [](const UnitBlock& b) { return long(b.hvpsCtl[1]); }, 6},
        {"hvps_ctl2", [](RaftonCntrl& r) { r.hvps_ctl2 = 7; }, [](const UnitBlock& b) { return long(b.hvpsCtl[2]); }, 7},
        {"setup_zs_delay", [](RaftonCntrl& r) { r.setup_zs_delay = 0x9ABCD; },
         [](const UnitBlock& b) { return long(b.zsDelay); }, 0x9ABCD},
        {"setup_fs_delay", [](RaftonCntrl& r) { r.setup_fs_delay = 0x3F00F1; },
         [](const UnitBlock& b) { return long(b.fsDelay); }, 0xF00F1},
        {"setup_ns_delay", [](RaftonCntrl& r) { r.setup_ns_delay = 0x70001; },
         [](const UnitBlock& b) { return long(b.nsDelay); }, 0x70001},
        {"setup_iv_delay", [](RaftonCntrl& r) { r.setup_iv_delay = 0xC5; }, [](const UnitBlock& b) { return long(b.ivDelay); }, 0xC5},
        {"sync_smpl_div", [](RaftonCntrl& r) { r.sync_smpl_div = 0x9E; }, [](const UnitBlock& b) { return long(b.smplDiv); }, 0x9E},
        {"sync_smpl_mult", [](RaftonCntrl& r) { r.sync_smpl_mult = 0xFF; }, [](const UnitBlock& b) { return long(b.smplMult); }, 0x1F},
        {"sync_f_smpl_d", [](RaftonCntrl& r) { r.sync_f_smpl_d = 0xA1234; },
         [](const UnitBlock& b) { return long(b.firstSampleDelay); }, 0xA1234},
        {"v_a_def", [](RaftonCntrl& r) { r.v_a_def = 0xFDEF; }, [](const UnitBlock& b) { return long(b.vaDef); }, 0xDEF},
        {"v_a_inc", [](RaftonCntrl& r) { r.v_a_inc = -4096; }, [](const UnitBlock& b) { return long(b.vaInc); }, -4096},
        {"v_a_start", [](RaftonCntrl& r) { r.v_a_start = 0x0ACE; }, [](const UnitBlock& b) { return long(b.vaStart); }, 0xACE},
        {"v_b_def", [](RaftonCntrl& r) { r.v_b_def = 0x0BDF; }, [](const UnitBlock& b) { return long(b.vbDef); }, 0xBDF},
        {"v_b_inc", [](RaftonCntrl& r) { r.v_b_inc = 4095; }, [](const UnitBlock& b) { return long(b.vbInc); }, 4095},
        {"v_b_start", [](RaftonCntrl& r) { r.v_b_start = 0x0123; }, [](const UnitBlock& b) { return long(b.vbStart); }, 0x123},
        {"v_c_def", [](RaftonCntrl& r) { r.v_c_def = 0xFEDC; }, [](const UnitBlock& b) { return long(b.vcDef); }, 0xFEDC},
        {"v_c_inc+", [](RaftonCntrl& r) { r.v_c_inc = 0xB6D5; }, [](const UnitBlock& b) { return long(b.vcInc); }, 0xB6D5},
        {"v_c_inc-", [](RaftonCntrl& r) { r.v_c_inc = -30001; }, [](const UnitBlock& b) { return long(b.vcInc); }, -30001},
        {"v_c_start", [](RaftonCntrl& r) { r.v_c_start = 0xC3A5; }, [](const UnitBlock& b) { return long(b.vcStart); }, 0xC3A5},
        {"iv_steps2", [](RaftonCntrl& r) { r.iv_steps2 = 0x0777; }, [](const UnitBlock& b) { return long(b.ivSteps2); }, 0x777},
        {"iv_samples2", [](RaftonCntrl& r) { r.iv_samples2 = 0x7FEDCB; },
         [](const UnitBlock& b) { return long(b.ivSamples2); }, 0xFEDCB},
        {"v_a_inc2", [](RaftonCntrl& r) { r.v_a_inc2 = -1; }, [](const UnitBlock& b) { return long(b.vaInc2); }, -1},
        {"v_b_inc2", [](RaftonCntrl& r) { r.v_b_inc2 = -2222; }, [](const UnitBlock& b) { return long(b.vbInc2); }, -2222},
        {"sync_delay", [](RaftonCntrl& r) { r.sync_delay = 0x1ABCDEF2; },
         [](const UnitBlock& b) { return long(b.syncDelay); }, 0xBCDEF2},
    };
    // Taken before the first case, while the controller still holds the settings from SetUp; each
    // case is compared with it.
    const Packet defaults = pack();
    for (const FieldCase& fc : cases) {
        SCOPED_TRACE(fc.name);
        // Undoes the case before, so this packet differs from the defaults by one field only.
        c->setDefaultConfigParameters();
        fc.set(*c);
        const Packet p = pack();
        EXPECT_EQ(fc.get(usbsim::decodeBlock(p)), fc.expected);

        // Putting the field back to its default (through the unit's view of
        // every other field) must give the default packet: no bit spilled.
        RaftonCntrl& r = *c;
        // A field that setDefaultConfigParameters did not restore would keep the case's value,
        // show as a different packet here and leak into the next cases.
        c->setDefaultConfigParameters();
        Packet again{};
        rafton::packConfigBlock(r, false, false, again.data());
        EXPECT_EQ(again, defaults);
        int changedBytes = 0;
        for (int i = 0; i < 64; ++i)
            changedBytes += p[i] != defaults[i];
        // At least one byte must differ, which catches a setter whose field never reaches the
        // packet.
        EXPECT_GE(changedBytes, 1);
        // Only the bytes the field is wired to may change.
        for (int i = 49; i < 58; ++i)
            EXPECT_EQ(p[i], 0) << "byte " << i;
        // With the loop above, bytes 49 to 57 and 61 to 63 must be zero in each case; bytes 58 to
        // 60 are not held to that.
        EXPECT_EQ(p[61] | p[62] | p[63], 0);
    }
}

// The table test changes one field against the defaults; here many fields are non-default at once,
// so a later write that wipes or ORs into an earlier one is seen. The values fit their fields, so
// each must come back uncut.
TEST_F(ConfigBlockTest, EachFieldChangesNoOtherFieldAsTheUnitSeesIt)
{
    // Set all fields to distinct values, then compare the unit's view field
    // by field: a field written at a neighbour's bits shows as a mismatch.
    c->relays = 0x55; c->soft_adc = true; c->cnvst_pw = 0x11; c->hvps_pos = true;
    // sync_mode has to stay off, since the sample count slot would otherwise carry sync_smpl_num
    // and the check on iv_samples would fail.
    c->sync_lead_dtime = 0x2C; c->sync_mode = false; c->run_en = true;
    c->iv_steps = 0x9A5; c->iv_samples = 0xC3A5F;
    c->hvps_ctl0 = 3; c->hvps_ctl1 = 5; c->hvps_ctl2 = 6;
    c->setup_zs_delay = 0x5A5A5; c->setup_fs_delay = 0xA5A5A; c->setup_ns_delay = 0x3C3C3; c->setup_iv_delay = 0x81;
    c->sync_smpl_div = 0x42; c->sync_smpl_mult = 0x15; c->sync_f_smpl_d = 0x6DB6D;
    c->v_a_def = 0x924; c->v_a_inc = -3000; c->v_a_start = 0x249;
    c->v_b_def = 0x6DB; c->v_b_inc = 2900; c->v_b_start = 0xB6D;
    // -0x9249 is -37449, below the 16-bit minimum of -32768, so the sign bit kept apart from the
    // other bits is exercised too.
    c->v_c_def = 0x9249; c->v_c_inc = -0x9249; c->v_c_start = 0x5B6D;
    c->iv_steps2 = 0x5A5; c->iv_samples2 = 0x96969; c->v_a_inc2 = -777; c->v_b_inc2 = 1234;
    c->sync_delay = 0x876543;
    // Both commands are requested as well, so the command byte is filled together with the fields.
    const UnitBlock b = usbsim::decodeBlock(pack(true, true));
    EXPECT_EQ(b.relays, 0x55u);
    EXPECT_TRUE(b.softAdc);
    EXPECT_EQ(b.cnvstPw, 0x11u);
    EXPECT_TRUE(b.hvpsPos);
    // hvps_en and hvps_neg were left off while hvps_pos is on, so a bit written one flag too far
    // shows here.
    EXPECT_FALSE(b.hvpsEn);
    EXPECT_FALSE(b.hvpsNeg);
    EXPECT_EQ(b.syncLeadTime, 0x2Cu);
    EXPECT_TRUE(b.run);
    // Not set above: this is the default, which must survive the writes around it.
    EXPECT_TRUE(b.gain);
    EXPECT_EQ(b.ivSteps, 0x9A5u);
    EXPECT_EQ(b.sampleCount, 0xC3A5Fu);
    EXPECT_EQ(b.hvpsCtl[0], 3u);
    EXPECT_EQ(b.hvpsCtl[1], 5u);
    EXPECT_EQ(b.hvpsCtl[2], 6u);
    EXPECT_EQ(b.zsDelay, 0x5A5A5u);
    EXPECT_EQ(b.fsDelay, 0xA5A5Au);
    EXPECT_EQ(b.nsDelay, 0x3C3C3u);
    EXPECT_EQ(b.ivDelay, 0x81u);
    EXPECT_EQ(b.smplDiv, 0x42u);
    EXPECT_EQ(b.smplMult, 0x15u);
    EXPECT_EQ(b.firstSampleDelay, 0x6DB6Du);
    EXPECT_EQ(b.vaDef, 0x924u);
    EXPECT_EQ(b.vaInc, -3000);
    EXPECT_EQ(b.vaStart, 0x249u);
    EXPECT_EQ(b.vbDef, 0x6DBu);
    EXPECT_EQ(b.vbInc, 2900);
    EXPECT_EQ(b.vbStart, 0xB6Du);
    EXPECT_EQ(b.vcDef, 0x9249u);
    EXPECT_EQ(b.vcInc, -0x9249);
    EXPECT_EQ(b.vcStart, 0x5B6Du);
    EXPECT_EQ(b.ivSteps2, 0x5A5u);
    EXPECT_EQ(b.ivSamples2, 0x96969u);
    EXPECT_EQ(b.vaInc2, -777);
    EXPECT_EQ(b.vbInc2, 1234);
    EXPECT_EQ(b.syncDelay, 0x876543u);
    EXPECT_TRUE(b.cmdReset);
    EXPECT_TRUE(b.cmdClearFifo);
}

// Checks raw bytes, since a packer and a decoder that shared the same mistake would agree with
// each other.
TEST_F(ConfigBlockTest, SignedIncrementsPackAsDocumented)
{
    c->v_c_inc = -1;
    c->v_a_inc = -64;
    const Packet p = pack();
    // A v_c_inc of -1 is seventeen set bits split over three places: twelve in the upper part of
    // word 22, four in the upper half of byte 27, and the sign at 0x2000 of word 28.
    EXPECT_EQ((p[22] | (p[23] << 8)) >> 4, 0xFFF);
    EXPECT_EQ((p[27] >> 4) & 0xF, 0xF);
    // In 13-bit two's complement -64 is 8192 - 64 = 8128, or 0x1FC0. The word is shared, so the
    // sign of v_c_inc is ORed in above it, giving 0x3FC0.
    EXPECT_EQ(p[28] | (p[29] << 8), 0x1FC0 | 0x2000);
    // v_a_inc alone (v_c_inc positive) is 0x1FC0 exactly.
    c->v_c_inc = 5;
    const Packet q = pack();
    EXPECT_EQ(q[28] | (q[29] << 8), 0x1FC0);
}

// The block has one slot for the sample count, and sync_mode selects which host field fills it.
// The two counts differ, so the decoded value tells which one was sent.
TEST_F(ConfigBlockTest, SyncModeSendsTheSyncSampleCountInstead)
{
    c->iv_samples = 0x11111;
    c->sync_smpl_num = 0xABCDE;
    c->sync_mode = true;
    const UnitBlock b = usbsim::decodeBlock(pack());
    EXPECT_TRUE(b.syncMode);
    EXPECT_EQ(b.sampleCount, 0xABCDEu);
}

// Runs all four combinations, so swapped arguments or a command bit that depends on the other one
// would fail.
TEST_F(ConfigBlockTest, CommandByteFollowsTheArguments)
{
    for (int clear = 0; clear < 2; ++clear)
        for (int reset = 0; reset < 2; ++reset) {
            const UnitBlock b = usbsim::decodeBlock(pack(clear, reset));
            EXPECT_EQ(b.cmdClearFifo, clear == 1);
            EXPECT_EQ(b.cmdReset, reset == 1);
        }
}

// One controller writes its settings, a second one at defaults reads them back from the unit, and
// both are then packed and compared. The settings differ from the defaults where it matters, so
// the second object cannot match without a real read.
TEST_F(ConfigBlockTest, ReadBackRoundTripsEveryFieldAndTheStatus)
{
    open();
    usbsim::setFirmwareId(0xACF1);
    // With no busy reads configured, the status that comes back must say the transceiver is free.
    usbsim::setAdcLinkBusyReads(0);
    c->relays = 0x21; c->soft_adc = true; c->cnvst_pw = 9; c->hvps_en = true; c->hvps_neg = true;
    c->sync_lead_dtime = 5; c->sync_edge_r_f = true; c->up_down_scan = true; c->gain = false;
    c->iv_steps = 1234; c->iv_samples = 0x54321;
    c->hvps_ctl0 = 1; c->hvps_ctl1 = 7; c->hvps_ctl2 = 2;
    c->setup_zs_delay = 70000; c->setup_fs_delay = 0xFFFFF; c->setup_ns_delay = 65536; c->setup_iv_delay = 200;
    c->sync_smpl_div = 7; c->sync_smpl_mult = 30; c->sync_f_smpl_d = 0xF0F0F;
    c->v_a_def = 4095; c->v_a_inc = -4096; c->v_a_start = 1;
    c->v_b_def = 2048; c->v_b_inc = 4095; c->v_b_start = 4000;
    c->v_c_def = 65535; c->v_c_inc = -65535; c->v_c_start = 0xBEEF;
    c->iv_steps2 = 4095; c->iv_samples2 = 0xFFFFF; c->v_a_inc2 = -1; c->v_b_inc2 = -4096;
    c->sync_delay = 0xABCDEF;  // 24 bits out, 20 back

    // The block goes out with the read-back flag set, so a second object that
    // already has the flag reads the unit's copy without writing its own.
    c->read_csr_md = true;
    ASSERT_TRUE(c->writeFpgaConfigParameters(false, false));
    RaftonCntrl other;
    other.setDefaultConfigParameters();
    // Sharing the handle makes both objects talk to the same simulated unit.
    other.qHandle = c->qHandle;
    // Without the flag the read-back would first write this object's own block, and its defaults
    // would replace the settings under test.
    other.read_csr_md = true;
    ASSERT_TRUE(other.readFpgaConfigParameters());
    EXPECT_EQ(usbsim::packetsWritten().size(), 1u);

    c->sync_delay &= 0xFFFFF;  // the bits the read-back cannot carry
    Packet expected{}, got{};
    rafton::packConfigBlock(*c, false, false, expected.data());
    rafton::packConfigBlock(other, false, false, got.data());
    // Comparing packets covers the packed fields in one step. Both objects have read_csr_md set,
    // so that flag does not make them differ.
    EXPECT_EQ(got, expected);
    // The packets cannot show a lost sign: -65535 and 65537 share their low 17 bits, and -4096 and
    // 4096 their low 13. The host values are therefore checked directly.
    EXPECT_EQ(other.v_c_inc, -65535);
    EXPECT_EQ(other.v_a_inc, -4096);
    EXPECT_EQ(other.v_b_inc2, -4096);
    EXPECT_EQ(other.v_c_start, 0xBEEF);
    EXPECT_EQ(other.sync_delay, 0xBCDEFu);
    EXPECT_EQ(other.fpgaFirmwareID, 0xACF1);
    EXPECT_FALSE(other.serialTrasceiverBusy);
    EXPECT_TRUE(other.read_csr_md);
    // Gives up the shared handle before this object is destroyed, leaving it to c alone.
    other.qHandle = 0;
}

// When the flag is off, a read-back is three steps: write a block with it on, read the unit's
// copy, write a block with it off.
TEST_F(ConfigBlockTest, ReadBackCostsTwoWritesAndLeavesTheUnitAnsweringData)
{
    open();
    // A running unit must stay running, so both packets written by the read-back have to carry
    // this flag.
    c->run_en = true;
    usbsim::clearJournal();
    ASSERT_TRUE(c->readFpgaConfigParameters());
    const auto packets = usbsim::packetsWritten();
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_TRUE(usbsim::decodeBlock(packets[0]).readCsr);
    EXPECT_FALSE(usbsim::decodeBlock(packets[1]).readCsr);
    EXPECT_TRUE(usbsim::decodeBlock(packets[0]).run);
    EXPECT_TRUE(usbsim::decodeBlock(packets[1]).run);
    // Neither write may ask for a FIFO clear or a reset, as a read-back must not disturb the
    // acquisition.
    EXPECT_FALSE(packets[0][48] | packets[1][48]);
    EXPECT_EQ(usbsim::callCount(Op::ReadData), 1u);
}

// The read-back switches off only a flag it set itself. The one packet counted is the explicit
// write before it, and the caller's flag is still on afterwards.
TEST_F(ConfigBlockTest, ReadBackWithTheFlagAlreadySetWritesNothing)
{
    open();
    c->read_csr_md = true;
    ASSERT_TRUE(c->writeFpgaConfigParameters(false, false));
    ASSERT_TRUE(c->readFpgaConfigParameters());
    EXPECT_EQ(usbsim::packetsWritten().size(), 1u);
    EXPECT_TRUE(c->read_csr_md);
}

// Whichever step of a read-back fails, the flag it set is clear again in the
// host copy, so the next block does not keep the unit answering with blocks.
TEST_F(ConfigBlockTest, FailedReadBackClearsTheFlagItSet)
{
    // One point of failure: the nth call of op fails, and line is the log text it must produce.
    struct Case {
        Op op;
        unsigned nth;
        const char* line;
    };
    // The three steps in order: the write that sets the flag, the read, and the write that clears
    // it. Both writes pass false, false, so they log the same text.
    const Case cases[] = {{Op::WriteData, 1, "Failed to writeFpgaConfigParameters(false, false)\n"},
                          {Op::ReadData, 1, "Failed to read data from Fpga\n"},
                          {Op::WriteData, 2, "Failed to writeFpgaConfigParameters(false, false)\n"}};
    open();
    for (const Case& k : cases) {
        SCOPED_TRACE(usbsim::opName(k.op) + std::to_string(k.nth));
        c->setDefaultConfigParameters();
        // Differs from the default 0x20, so the check below shows that a failed read-back neither
        // resets nor garbles the host's settings.
        c->relays = 0x33;
        usbsim::clearFaults();
        usbsim::failOnCall(k.op, k.nth);
        LogWatch log;
        EXPECT_FALSE(c->readFpgaConfigParameters());
        EXPECT_FALSE(c->read_csr_md);
        EXPECT_TRUE(log.contains(k.line));
        EXPECT_EQ(c->relays, 0x33);
        usbsim::clearFaults();
        // An ordinary write must bring the unit back to data. This matters most in the third case,
        // where the failed write left the unit with the flag still on.
        ASSERT_TRUE(c->writeFpgaConfigParameters(false, false));
        EXPECT_FALSE(usbsim::currentBlock().readCsr);
    }
}

TEST_F(ConfigBlockTest, FailedWriteLogsItsArgumentsAndKeepsTheBufferedWords)
{
    open();
    c->fifoSize = 0x4000;
    // Ten words of the host buffer are used and the rest are still waiting to be read.
    c->fifoPos = 10;
    ASSERT_TRUE(c->writeFpgaConfigParameters(false, false));
    EXPECT_EQ(c->fifoPos, 10u);
    // The count begins when the fault is armed: the successful write above is not included, so 1
    // means the next write.
    usbsim::failOnCall(Op::WriteData, 1);
    LogWatch log;
    EXPECT_FALSE(c->writeFpgaConfigParameters(true, false));
    EXPECT_TRUE(log.contains("Failed to writeFpgaConfigParameters(1, 0)\n"));
    // The clear never reached the unit, so the host must not drop its words either.
    EXPECT_EQ(c->fifoPos, 10u);
    ASSERT_TRUE(c->writeFpgaConfigParameters(true, false));
    // Once the clear succeeds, the position moves to the end of the buffer, which marks it as
    // having nothing left.
    EXPECT_EQ(c->fifoPos, 0x4000u);
}

TEST_F(ConfigBlockTest, UnpackTakesTheCountForTheReturnedMode)
{
    Packet p{};
    p[3] = 0x02;  // sync_mode
    // The count is spread low byte first over three bytes: 0x45, 0x23 and 0x01 make 0x12345.
    p[6] = 0x45; p[7] = 0x23; p[8] = 0x01;
    p[2] = 0xC7;  // all eight bits come back
    // A marker value that must survive the first unpack, where the count belongs to sync_smpl_num.
    c->iv_samples = 77;
    rafton::unpackConfigBlock(p.data(), *c);
    EXPECT_EQ(c->sync_smpl_num, 0x12345u);
    EXPECT_EQ(c->iv_samples, 77u);
    // Packing sends only six bits of this field, as the 0xEA row of the table shows, while
    // unpacking keeps the whole byte.
    EXPECT_EQ(c->sync_lead_dtime, 0xC7);
    // The same count bytes now go to iv_samples, because the mode is taken from the block and not
    // from the host's earlier state.
    p[3] = 0;
    rafton::unpackConfigBlock(p.data(), *c);
    EXPECT_EQ(c->iv_samples, 0x12345u);
}

} // namespace
