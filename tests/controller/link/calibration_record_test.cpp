// Reading, writing, erasing and printing the calibration record against the
// simulated unit's I2C memory, with records built by the test's own builder.
#include "link/CalibrationCodec.h"
#include "FakeClock.h"
#include "LogWatch.h"
#include "RaftonCntrl.h"
#include "RecordBuilder.h"
#include "usbmodule_unit_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

using usbsim::Op;

namespace {

// The address sits on a 64-byte page boundary, so full 32-byte chunks written from here fit two to
// a page. It travels high byte first and shows up in the journal as 0x20, 0x00.
constexpr uint16_t RECORD_AT = 0x2000;

// The calibration fields of the object as bytes, to prove a failed read
// left every one of them alone.
std::vector<uint8_t> imageBytes(const RaftonCntrl& c)
{
    std::vector<uint8_t> b;
    // Raw bytes are compared instead of values, so a NaN equals itself and a change from 0.0 to
    // -0.0 is noticed. Adding field by field keeps padding and unrelated members such as the USB
    // handle out of the comparison. A calibration field that is not added here is not covered by
    // the "unchanged" checks.
    auto add = [&](const void* p, std::size_t n) {
        const auto* u = static_cast<const uint8_t*>(p);
        b.insert(b.end(), u, u + n);
    };
    add(&c.i2cMagicString, sizeof c.i2cMagicString);
    add(&c.i2cFormatVersion, sizeof c.i2cFormatVersion);
    add(c.devName, sizeof c.devName);
    add(&c.createTime, sizeof c.createTime);
    add(&c.calTime, sizeof c.calTime);
    add(c.vRange, sizeof c.vRange);
    add(c.iRange, sizeof c.iRange);
    add(c.rCurrent, sizeof c.rCurrent);
    add(&c.rFilter, sizeof c.rFilter);
    add(c.cal_dac, sizeof c.cal_dac);
    add(c.cal_adc_v, sizeof c.cal_adc_v);
    add(c.cal_adc_i, sizeof c.cal_adc_i);
    add(c.vSettling, sizeof c.vSettling);
    add(&c.hwFlags, sizeof c.hwFlags);
    add(&c.i2cMemValid, sizeof c.i2cMemValid);
    add(&c.secondVariant, sizeof c.secondVariant);
    add(&c.trmRangeOption, sizeof c.trmRangeOption);
    return b;
}

// Compares the decoded object with the values a record was built from. Where decoding changes a
// value on purpose, such as swapped limits or a cut serial, the caller must first put the expected
// result into v.
void expectImageHolds(const RaftonCntrl& c, const RecordValues& v)
{
    EXPECT_EQ(c.i2cMagicString, 0xB070AAA0u);
    EXPECT_EQ(c.i2cFormatVersion, v.version);
    EXPECT_STREQ(c.devName, v.serial.c_str());
    EXPECT_EQ(c.hwFlags, v.hwFlags);
    EXPECT_EQ(c.calTime, v.calibrated);
    for (int ch = 0; ch < 3; ++ch)
        for (int k = 0; k < 2; ++k)
            EXPECT_EQ(c.vRange[ch][k], v.vRange[ch][k]);
    // Only version 11 brings a fourth DAC pair. For versions 10 and 12, row 3 must come out as the
    // neutral pair, offset 0 and gain 1.
    const int dacRows = v.version == 11 ? 4 : 3;
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(c.cal_dac[row][0], row < dacRows ? v.dac[row][0] : 0.0) << row;
        EXPECT_EQ(c.cal_dac[row][1], row < dacRows ? v.dac[row][1] : 1.0) << row;
    }
    EXPECT_NEAR(c.cal_adc_v[0], v.adcV[0], 1e-12);
    EXPECT_NEAR(c.cal_adc_v[1], v.adcV[1], 1e-15);
    for (int k = 0; k < 4; ++k) {
        // The tolerance is relative because these numbers are tiny: an absolute 1e-12 would
        // already be about half a percent of a gain like 1.8342E-10. An expected value of 0
        // therefore has to match exactly.
        EXPECT_NEAR(c.cal_adc_i[k][0], v.adcI[k][0], std::fabs(v.adcI[k][0]) * 1e-12) << k;
        EXPECT_NEAR(c.cal_adc_i[k][1], v.adcI[k][1], std::fabs(v.adcI[k][1]) * 1e-12) << k;
    }
}

// Each test starts with a reset simulator and a controller whose module handle is open but whose
// connected flag has not been set. Reads work through that handle alone. Writes need the connected
// flag or a module name, so the write tests set the flag by hand.
class CalibrationRecordTest : public ::testing::Test {
protected:
    // The open comes after the reset. Tests that reset again midway have to open the module again
    // before they read.
    void SetUp() override
    {
        usbsim::reset();
        usbsim::recordJournal(true);
        usbsim::setInstantPacing(true);
        c = std::make_unique<RaftonCntrl>();
        ASSERT_TRUE(QuickUsbOpen(&c->qHandle, "QUSB-0"));
    }
    // The fill must come first, as it would wipe the record. It also surrounds the record with
    // 0xFF, so nothing of the unit's default record is left behind it.
    void preload(const std::vector<uint8_t>& record)
    {
        usbsim::fillI2cMemory(0xFF);
        usbsim::setI2cMemory(RECORD_AT, record);
    }
    // An I2C write starts with two address bytes, and one of exactly two bytes only sets the
    // position for a read. Anything longer carries data. Repeated attempts are counted too, which
    // the retry test relies on.
    std::vector<usbsim::JournalEntry> dataWrites() const
    {
        std::vector<usbsim::JournalEntry> writes;
        for (const auto& e : usbsim::journal())
            if (e.op == Op::WriteI2C && e.data.size() > 2)
                writes.push_back(e);
        return writes;
    }

    FakeClock clock;
    std::unique_ptr<RaftonCntrl> c;
};

// Nothing is preloaded here: the record is the one the simulated unit holds after a reset. A
// result of 1 means the record was read and accepted.
TEST_F(CalibrationRecordTest, DefaultUnitRecordReads)
{
    ASSERT_EQ(c->readRaftonConfigParameters(), 1);
    EXPECT_TRUE(c->i2cMemValid);
    EXPECT_EQ(c->i2cFormatVersion, 12);
    EXPECT_EQ(std::string(c->devName).substr(0, 3), "KV3");
    EXPECT_FALSE(c->secondVariant);
    EXPECT_FALSE(c->trmRangeOption);
    // Realistic pairs: offsets not 0 and gains not 1, so a swap would show.
    for (int row = 0; row < 3; ++row) {
        EXPECT_NE(c->cal_dac[row][0], 0.0);
        EXPECT_GT(std::fabs(c->cal_dac[row][1]), 2.0);
    }
    EXPECT_EQ(c->cal_dac[3][0], 0.0);
    EXPECT_EQ(c->cal_dac[3][1], 1.0);
    // Grid 2 reaches below ground: the sensor sits on a grounded electrode.
    EXPECT_LE(c->vRange[0][0], -60.0);
    EXPECT_GE(c->vRange[0][1], 200.0);
    EXPECT_LT(c->vRange[1][0], -10.0);
    EXPECT_GT(c->vRange[1][1], 10.0);
    EXPECT_LT(c->vRange[2][0], -10.0);
    EXPECT_LE(c->vRange[2][1], 0.0);
    // 0 V of grid 2 is a non-zero code, so the supplies come on at connect.
    EXPECT_NE(static_cast<int>(c->cal_dac[0][0]), 0);
}

TEST_F(CalibrationRecordTest, ReadTransfersAreTheAddressTheHeaderAndSixChunks)
{
    // Clearing after SetUp drops what opening the module may have logged, so the first journal
    // entry is the read's own address write.
    usbsim::clearJournal();
    clock.clearSleeps();
    ASSERT_EQ(c->readRaftonConfigParameters(), 1);
    std::vector<std::pair<Op, long>> seen;
    // The second number is a length in both cases: the bytes sent for a write, the bytes asked for
    // in a read.
    for (const auto& e : usbsim::journal())
        seen.push_back({e.op, e.op == Op::WriteI2C ? static_cast<long>(e.data.size()) : e.args.at(1)});
    // The address is sent once and the reads carry on from there. The 8-byte header comes alone
    // because its version decides the total length. For format 12 that is 368 bytes: 8 + 5 * 64 =
    // 328, which leaves a last chunk of 40.
    const std::vector<std::pair<Op, long>> expected = {{Op::WriteI2C, 2}, {Op::ReadI2C, 8},  {Op::ReadI2C, 64},
                                                       {Op::ReadI2C, 64}, {Op::ReadI2C, 64}, {Op::ReadI2C, 64},
                                                       {Op::ReadI2C, 64}, {Op::ReadI2C, 40}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(usbsim::journal().front().data, (std::vector<uint8_t>{0x20, 0x00}));
    EXPECT_EQ(usbsim::journal().front().args.at(0), 0x51);
    // Seven pauses for eight transfers, as many as there are reads.
    EXPECT_EQ(clock.sleeps(), std::vector<unsigned>(7, 10));
}

// One row of the failure table. The arrange step runs after a good read, and its call numbers
// count from that moment: failing read 1 hits the header, read 2 the first chunk and read 7 the
// last.
struct ReadFailure {
    const char* name;
    std::function<void()> arrange;
    int result;
    const char* line;
};

TEST_F(CalibrationRecordTest, ResultTableLeavesTheImageUnchanged)
{
    RecordValues v;
    RecordValues version9 = v;
    version9.version = 9;
    RecordValues magicOne = v;
    magicOne.magic = 1;
    // A wrong magic is itself the result, taken as a signed int: 0xFFFFFFFF gives -1, 0 gives 0,
    // and the bytes 78 56 34 12, low byte first, give 0x12345678. Magic 1 has to be mapped to -2,
    // since 1 would read as success. The byte counts in the messages cover whole transfers only,
    // so a chunk that ends after 8 bytes still reports the 8 of the header.
    const std::vector<ReadFailure> cases = {
        {"erased", [] { usbsim::fillI2cMemory(0xFF); }, -1, "magicString [0xFFFFFFFF] != MAGIC_STRING [0xB070AAA0]\n"},
        {"zeroed", [] { usbsim::fillI2cMemory(0x00); }, 0, "magicString [0x00000000] != MAGIC_STRING [0xB070AAA0]\n"},
        {"magic 1", [&] { usbsim::setI2cMemory(RECORD_AT, buildFormat12(magicOne)); }, -2,
         "magicString [0x00000001] != MAGIC_STRING [0xB070AAA0]\n"},
        {"other magic", [] { usbsim::setI2cMemory(RECORD_AT, {0x78, 0x56, 0x34, 0x12}); }, 0x12345678,
         "magicString [0x12345678] != MAGIC_STRING [0xB070AAA0]\n"},
        {"version 9", [&] { usbsim::setI2cMemory(RECORD_AT, buildFormat12(version9)); }, -5, "Unknown formatVersion [9]\n"},
        {"address write", [] { usbsim::failOnCall(Op::WriteI2C, 1); }, -3, "Failed to write address to I2C Memory\n"},
        {"header read", [] { usbsim::failOnCall(Op::ReadI2C, 1); }, -4,
         "Failed to read magic string and format version from I2C\n"},
        {"short header", [] { usbsim::setI2cReadCap(5); }, -4, "Failed to read magic string and format version from I2C\n"},
        {"first chunk", [] { usbsim::failOnCall(Op::ReadI2C, 2); }, -7,
         "Failed to read data from I2C (successfuly read 8 of 368 data)\n"},
        {"last chunk", [] { usbsim::failOnCall(Op::ReadI2C, 7); }, -7,
         "Failed to read data from I2C (successfuly read 328 of 368 data)\n"},
        {"short chunk", [] { usbsim::setI2cReadCap(8); }, -7,
         "Failed to read data from I2C (successfuly read 8 of 368 data)\n"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // The reset drops the fault armed by the previous row and brings back the default record.
        // The handle must then be opened again.
        usbsim::reset();
        ASSERT_TRUE(QuickUsbOpen(&c->qHandle, "QUSB-0"));
        ASSERT_EQ(c->readRaftonConfigParameters(), 1);  // a valid image to keep
        const std::vector<uint8_t> before = imageBytes(*c);
        // A valid record goes in before the fault is arranged, so the transfer cases can fail only
        // because of the transfer. The memory cases overwrite it.
        usbsim::setI2cMemory(RECORD_AT, buildFormat12(v));
        k.arrange();
        LogWatch log;
        EXPECT_EQ(c->readRaftonConfigParameters(), k.result);
        // Exactly one message is expected. LogWatch hands messages out without their line end, so
        // the final newline of the table text is cut off.
        EXPECT_EQ(log.messages(), std::vector<std::string>{std::string(k.line, std::strlen(k.line) - 1)});
        EXPECT_EQ(imageBytes(*c), before);
    }
}

TEST_F(CalibrationRecordTest, ZeroCountReadFailsInsteadOfLooping)
{
    usbsim::setI2cReadCap(0);
    EXPECT_EQ(c->readRaftonConfigParameters(), -4);
    usbsim::reset();
    ASSERT_TRUE(QuickUsbOpen(&c->qHandle, "QUSB-0"));
    // Header whole, then nothing more.
    usbsim::failOnCall(Op::ReadI2C, 100);  // keeps a runaway loop finite
    // The count is taken as a difference, so reads made before this point do not matter.
    const unsigned before = usbsim::callCount(Op::ReadI2C);
    usbsim::setI2cReadCap(8);
    EXPECT_EQ(c->readRaftonConfigParameters(), -7);
    // One read for the header and one for the first chunk, which returns 8 of its 64 bytes. A
    // short chunk ends the read at once and is not asked for again.
    EXPECT_EQ(usbsim::callCount(Op::ReadI2C) - before, 2u);
}

TEST_F(CalibrationRecordTest, UnusableValuesAreRefusedNamingTheField)
{
    struct Case {
        const char* field;
        std::function<void(RecordValues&)> spoil;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // NaN and infinity are tried in offsets, gains, limits and settling values, but zero only in
    // gains. A zero offset is legal, as the table of the next test shows.
    const std::vector<Case> cases = {
        {"cal_adc_v", [&](RecordValues& v) { v.adcV[1] = nan; }},
        {"cal_adc_v", [](RecordValues& v) { v.adcV[1] = 0.0; }},
        {"cal_dac[1]", [](RecordValues& v) { v.dac[1][1] = 0.0; }},
        {"cal_dac[2]", [&](RecordValues& v) { v.dac[2][0] = inf; }},
        {"cal_adc_i[3]", [](RecordValues& v) { v.adcI[3][1] = 0.0; }},
        {"iRange", [&](RecordValues& v) { v.iRange[2] = nan; }},
        {"vRange", [&](RecordValues& v) { v.vRange[1][0] = -inf; }},
        {"vSettling", [&](RecordValues& v) { v.settling[2][1][1] = nan; }},
    };
    // A good image must be in place first, or there would be nothing for a refused record to
    // damage.
    ASSERT_EQ(c->readRaftonConfigParameters(), 1);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.field);
        // Fresh values for each row, so that one spoiled field does not carry over into the next
        // case and get named in its place.
        RecordValues v;
        k.spoil(v);
        usbsim::setI2cMemory(RECORD_AT, buildFormat12(v));
        const std::vector<uint8_t> before = imageBytes(*c);
        LogWatch log;
        EXPECT_EQ(c->readRaftonConfigParameters(), rafton::RECORD_INVALID_VALUE);
        ASSERT_EQ(log.messages().size(), 1u);
        EXPECT_NE(log.messages()[0].find(k.field), std::string::npos) << log.messages()[0];
        EXPECT_EQ(imageBytes(*c), before);
    }
    // An old-format record whose current gains sum to nothing is refused too.
    RecordValues old;
    old.version = 11;
    std::vector<uint8_t> record = buildOldFormat(old);
    // Eight zero bytes make the double 0.0. The gain is the sixth double of each table: 104 + 40 =
    // 144 and 296 + 40 = 336. Both must be cleared, because the decoder combines the two and one
    // remaining value would still give a non-zero gain.
    std::fill(record.begin() + 104 + 5 * 8, record.begin() + 104 + 6 * 8, 0);        // A[0].e5
    std::fill(record.begin() + 296 + 5 * 8, record.begin() + 296 + 6 * 8, 0);        // B[0].e5
    usbsim::setI2cMemory(RECORD_AT, record);
    EXPECT_EQ(c->readRaftonConfigParameters(), rafton::RECORD_INVALID_VALUE);
}

// Pairs no real unit can have: the sweep arithmetic would reckon codes far
// beyond 64 bits from them. The bounds leave wide margins around real
// calibrations, whose pairs (negative gains included) all pass.
TEST_F(CalibrationRecordTest, PairsNoRealUnitHasAreRefusedNamingTheField)
{
    struct Case {
        const char* field; // nullptr: the record is taken
        std::function<void(RecordValues&)> change;
    };
    // Rows come in pairs around each bound, and the size of a gain counts, not its sign. DAC gains
    // of 65536 and -0.01 pass, while -70000 and 1e-3 do not. ADC offsets are weighed in codes,
    // that is, divided by the gain. This is why the last row also sets its offset to 0: at a gain
    // of 1e-15, an offset of -7.7E-08 would be 7.7e7 codes and the row would be refused for the
    // wrong reason.
    const std::vector<Case> cases = {
        {"cal_dac[0]", [](RecordValues& v) { v.dac[0][1] = 3e20; }},
        {"cal_dac[1]", [](RecordValues& v) { v.dac[1][1] = -70000.0; }},
        {"cal_dac[2]", [](RecordValues& v) { v.dac[2][1] = 1e-3; }},
        {"cal_dac[0]", [](RecordValues& v) { v.dac[0][0] = 2e5; }},
        {"cal_dac[1]", [](RecordValues& v) { v.dac[1][0] = -1e12; }},
        {"cal_adc_v", [](RecordValues& v) { v.adcV[1] = 2.0; }},
        {"cal_adc_v", [](RecordValues& v) { v.adcV[1] = -1e-7; }},
        {"cal_adc_v", [](RecordValues& v) { v.adcV[0] = 1e4; }}, // 1.1e6 codes at 0.0087 V per code
        {"cal_adc_i[0]", [](RecordValues& v) { v.adcI[0][1] = 1e-2; }},
        {"cal_adc_i[2]", [](RecordValues& v) { v.adcI[2][1] = 1e-16; }},
        {"cal_adc_i[3]", [](RecordValues& v) { v.adcI[3][0] = 1.0; }},
        {nullptr, [](RecordValues& v) { v.dac[0][1] = 65536.0; }},
        {nullptr, [](RecordValues& v) { v.dac[1][1] = -0.01; }},
        {nullptr, [](RecordValues& v) { v.dac[2][0] = 131072.0; }},
        {nullptr, [](RecordValues& v) { v.adcV[1] = -1.0; }},
        {nullptr, [](RecordValues& v) { v.adcI[1][1] = 1e-3; }},
        {nullptr, [](RecordValues& v) { v.adcI[2][0] = 0.0, v.adcI[2][1] = -1e-15; }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.field ? k.field : "taken");
        // The "taken" rows really change the image, so every round goes back to a plain record
        // before trying its own.
        usbsim::setI2cMemory(RECORD_AT, buildFormat12(RecordValues{}));
        ASSERT_EQ(c->readRaftonConfigParameters(), 1) << "a sound record first";
        RecordValues changed;
        k.change(changed);
        usbsim::setI2cMemory(RECORD_AT, buildFormat12(changed));
        if (!k.field) {
            EXPECT_EQ(c->readRaftonConfigParameters(), 1);
            continue;
        }
        const std::vector<uint8_t> before = imageBytes(*c);
        LogWatch log;
        EXPECT_EQ(c->readRaftonConfigParameters(), rafton::RECORD_INVALID_VALUE);
        ASSERT_EQ(log.messages().size(), 1u);
        EXPECT_EQ(log.messages()[0], std::string("Calibration record holds an invalid value in ") + k.field);
        EXPECT_EQ(imageBytes(*c), before);
    }
}

// The fourth DAC pair drives channel c's positive voltages on the first
// variant only: a unit that never makes one is not refused for that pair,
// while a unit that does keeps the pair's checks.
TEST_F(CalibrationRecordTest, PositiveChannelCPairIsCheckedOnlyWhereTheUnitUsesIt)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Bit 1 of hwFlags (value 2) marks the second variant. On the first variant the fourth pair
    // matters only if channel c's upper limit is above 0.
    struct Case {
        const char* name;
        uint32_t hwFlags;
        double rangeC[2];
        double pair[2];
        bool taken;
    } cases[] = {
        {"second variant, zero pair", 2, {-70, 300}, {0, 0}, true},
        {"second variant, no number", 2, {-70, 300}, {nan, nan}, true},
        {"first variant, c never positive", 0, {-70, 0}, {0, 0}, true},
        {"first variant, c reaching positive", 0, {-70, 300}, {0, 0}, false},
        {"first variant, c reaching positive, no number", 0, {-70, 300}, {12.5, nan}, false},
        {"first variant, limits stored the other way round", 0, {300, -70}, {0, 0}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        RecordValues v;
        // Version 11 is needed here because it stores the fourth pair. Versions 10 and 12 would
        // yield the neutral pair and the table would test nothing.
        v.version = 11;
        v.hwFlags = k.hwFlags;
        // The limits go in as given, even reversed. The decoder has to order them before it asks
        // whether the channel reaches positive: stored as 300, -70, the upper limit is still 300
        // and the zero pair is refused.
        v.vRange[2][0] = k.rangeC[0];
        v.vRange[2][1] = k.rangeC[1];
        v.dac[3][0] = k.pair[0];
        v.dac[3][1] = k.pair[1];
        usbsim::setI2cMemory(RECORD_AT, buildOldFormat(v));
        LogWatch log;
        if (k.taken) {
            EXPECT_EQ(c->readRaftonConfigParameters(), 1) << log.text();
            EXPECT_EQ(c->secondVariant, (k.hwFlags & 2) != 0);
            // Compared as bytes, because a NaN pair would never be equal to itself with ==.
            EXPECT_EQ(std::memcmp(c->cal_dac[3], k.pair, sizeof k.pair), 0) << "kept as stored";
        } else {
            EXPECT_EQ(c->readRaftonConfigParameters(), rafton::RECORD_INVALID_VALUE);
            EXPECT_EQ(log.messages(),
                      std::vector<std::string>{"Calibration record holds an invalid value in cal_dac[3]"});
        }
    }
    // The pairs every unit uses keep their checks on the second variant too.
    RecordValues second;
    second.version = 11;
    second.hwFlags = 2;
    second.dac[2][1] = 0.0;
    usbsim::setI2cMemory(RECORD_AT, buildOldFormat(second));
    EXPECT_EQ(c->readRaftonConfigParameters(), rafton::RECORD_INVALID_VALUE);
}

TEST_F(CalibrationRecordTest, Format12ReadsEveryFieldAndOrdersTheLimits)
{
    RecordValues v;
    // Both option bits at once: bit 0 is the trmRangeOption, bit 1 the second variant.
    v.hwFlags = 3;
    v.vRange[1][0] = 50.0;
    v.vRange[1][1] = -50.0;
    v.serial = "KV3-ABCDEFGHIJKLMNOPQRS";  // longer than the field
    preload(buildFormat12(v));
    ASSERT_EQ(c->readRaftonConfigParameters(), 1);
    // From here on v describes the expected image, no longer the stored record: limits in rising
    // order, and the serial cut to 19 characters so that its terminator still fits the field.
    v.vRange[1][0] = -50.0;
    v.vRange[1][1] = 50.0;
    v.serial = v.serial.substr(0, 19);
    expectImageHolds(*c, v);
    EXPECT_EQ(c->createTime, v.created);
    EXPECT_TRUE(c->secondVariant);
    EXPECT_TRUE(c->trmRangeOption);
    EXPECT_EQ(c->iRange[3], v.iRange[3]);  // stored value kept with bit 0
    EXPECT_EQ(c->rCurrent[1], v.rCurrent[1]);
    EXPECT_EQ(c->rFilter, v.rFilter);
    EXPECT_EQ(c->vSettling[2][1][0], v.settling[2][1][0]);
    EXPECT_EQ(c->vSettling[1][0][1], v.settling[1][0][1]);
}

TEST_F(CalibrationRecordTest, OldFormatsAreConverted)
{
    for (int version : {10, 11}) {
        SCOPED_TRACE(version);
        RecordValues v;
        v.version = version;
        v.serial = "KV3-0A1203-77";  // characters 6 to 9: March 2012
        v.hwFlags = 1;
        preload(buildOldFormat(v, 1.25));  // tables differ around their mean
        ASSERT_EQ(c->readRaftonConfigParameters(), 1);
        expectImageHolds(*c, v);
        EXPECT_EQ(c->createTime, 1330560000);  // 2012-03-01 00:00:00 in TZ=UTC
        EXPECT_TRUE(c->trmRangeOption);
        // These values are expected as constants and are the same for versions 10 and 11. With bit
        // 0 set, the last current range must become 1e-5, whereas format 12 keeps its stored value
        // under the same bit.
        EXPECT_EQ(c->iRange[0], 6e-6);
        EXPECT_EQ(c->iRange[3], 1e-5);
        EXPECT_EQ(c->rCurrent[0], 470.0);
        EXPECT_EQ(c->rCurrent[1], 22000.0);
        EXPECT_EQ(c->rFilter, 180000.0);
        // One settling pair from the record is expected for each channel and both of its entries.
        for (auto& channel : c->vSettling)
            for (auto& pair : channel) {
                EXPECT_EQ(pair[0], v.settling[0][0][0]);
                EXPECT_EQ(pair[1], v.settling[0][0][1]);
            }
    }
}

TEST_F(CalibrationRecordTest, OldFormatDateFromTheSerialText)
{
    // Characters 6 to 9, counted from 0, hold a two-digit year from 2000 on and the month; the day
    // is the first. So "1203" is March 2012, and "9901" is 2099, not 1999. The answer is 0 when
    // the text is too short, has a non-digit there, or gives a date that does not fit.
    EXPECT_EQ(rafton::serialTextDate("KV3-0A1203"), 1330560000);
    EXPECT_EQ(rafton::serialTextDate("KV3-0A0001"), 946684800);   // January 2000
    EXPECT_EQ(rafton::serialTextDate("KV3-0A1114"), 1328054400);  // month 14 rolls into February 2012
    EXPECT_EQ(rafton::serialTextDate("KV3-0A9901"), 0);           // beyond the 32-bit seconds
    EXPECT_EQ(rafton::serialTextDate("KV3-0A12x3"), 0);
    EXPECT_EQ(rafton::serialTextDate("KV3"), 0);
}

TEST_F(CalibrationRecordTest, WriteThenReadRoundTripsAllFormats)
{
    for (int version : {10, 11, 12}) {
        SCOPED_TRACE(version);
        RecordValues v;
        v.version = version;
        v.hwFlags = 2;
        preload(buildRecord(v));
        ASSERT_EQ(c->readRaftonConfigParameters(), 1);
        const std::vector<uint8_t> image = imageBytes(*c);
        // With the memory erased, the later read can find only what the write put there.
        usbsim::fillI2cMemory(0xFF);
        usbsim::clearJournal();
        clock.clearSleeps();
        // Neither connected nor given a module name, the write has no way to the unit. It must say
        // so before sending anything.
        ASSERT_EQ(c->writeRaftonConfigParameters(nullptr), -6);
        EXPECT_TRUE(usbsim::journal().empty());

        c->connected = true;  // the module is open: write through it
        ASSERT_EQ(c->writeRaftonConfigParameters(nullptr), 1);
        // The next round expects -6 from an unconnected object, so the flag set by hand has to be
        // taken back.
        c->connected = false;
        EXPECT_TRUE(usbsim::i2cPageViolations().empty());

        // Chunks of at most 32 bytes that never cross a 64-byte page, in order.
        const unsigned size = version == 10 ? 584 : version == 11 ? 600 : 368;
        unsigned expectedAddress = RECORD_AT;
        for (const auto& w : dataWrites()) {
            // The address is rebuilt from the first two bytes, high byte first. The remaining
            // bytes are data, hence the 2 taken off the length.
            const unsigned address = (w.data[0] << 8) | w.data[1];
            const unsigned n = static_cast<unsigned>(w.data.size()) - 2;
            EXPECT_EQ(address, expectedAddress);
            EXPECT_LE(n, 32u);
            // The first and the last byte of the chunk must lie on the same 64-byte page.
            EXPECT_EQ(address / 64, (address + n - 1) / 64);
            expectedAddress += n;
        }
        EXPECT_EQ(expectedAddress, RECORD_AT + size);
        // Rounded up: 368 bytes take 12 chunks, 584 and 600 take 19 each. This holds only because
        // the record starts on a page boundary; from elsewhere, page ends would add short chunks.
        EXPECT_EQ(dataWrites().size(), (size + 31) / 32);

        if (version == 12) {  // nothing converted: the very bytes come back
            EXPECT_EQ(usbsim::i2cMemory(RECORD_AT, size), buildFormat12(v));
        }
        // Cleared so that the second read has to set it again. For format 12 the flag is part of
        // the byte comparison below.
        c->i2cMemValid = false;
        ASSERT_EQ(c->readRaftonConfigParameters(), 1);
        expectImageHolds(*c, v);
        // Old formats go through a conversion in both directions, so their values are compared
        // with the tolerances of expectImageHolds and not bit for bit.
        if (version == 12) {
            EXPECT_EQ(imageBytes(*c), image);
        }
    }
}

TEST_F(CalibrationRecordTest, Format12WriteGoesInElevenChunksAndAShortOne)
{
    ASSERT_EQ(c->readRaftonConfigParameters(), 1);
    c->connected = true;
    usbsim::clearJournal();
    ASSERT_EQ(c->writeRaftonConfigParameters(nullptr), 1);
    c->connected = false;
    const auto writes = dataWrites();
    ASSERT_EQ(writes.size(), 12u);
    // Each full chunk is 2 address bytes plus 32 data bytes. Eleven of them carry 352 of the 368
    // bytes, so the last holds 16 and starts at 0x2000 + 352 = 0x2160.
    for (std::size_t i = 0; i < 11; ++i)
        EXPECT_EQ(writes[i].data.size(), 34u);
    EXPECT_EQ(writes[11].data.size(), 18u);
    EXPECT_EQ(writes[11].data[0], 0x21);
    EXPECT_EQ(writes[11].data[1], 0x60);
}

TEST_F(CalibrationRecordTest, ChunksStopAtPageEnds)
{
    // The chunk rule from any address: at most 32, never past a page end.
    EXPECT_EQ(rafton::writeChunkLength(0x2000, 368), 32u);
    // 0x2030 is 48 bytes into its page, which leaves 16; 0x203F is the last byte of its page. For
    // 0x2021 the 31 bytes left on the page win over the limit of 32, and for 0x2040 the 5 bytes
    // still to write win over both.
    EXPECT_EQ(rafton::writeChunkLength(0x2030, 368), 16u);
    EXPECT_EQ(rafton::writeChunkLength(0x203F, 368), 1u);
    EXPECT_EQ(rafton::writeChunkLength(0x2040, 5), 5u);
    EXPECT_EQ(rafton::writeChunkLength(0x2021, 100), 31u);
}

TEST_F(CalibrationRecordTest, ChunkThatReadsBackWrongIsWrittenAgain)
{
    ASSERT_EQ(c->readRaftonConfigParameters(), 1);
    c->connected = true;
    // The erase makes the lost write visible. With the old record still in memory, the read-back
    // would match although nothing was written.
    usbsim::fillI2cMemory(0xFF);
    usbsim::ignoreI2cDataWrites(1);
    clock.clearSleeps();
    LogWatch log;
    EXPECT_EQ(c->writeRaftonConfigParameters(nullptr), 1);
    c->connected = false;
    // The first chunk is the one that fails, so 0 bytes are done. A0 AA 70 B0 is the magic
    // 0xB070AAA0, low byte first.
    EXPECT_TRUE(log.contains("Failed to write data into I2C (succesfully written 0 data)\nPerused data not equal: | A0 AA 70 B0 "));
    const auto sleeps = clock.sleeps();
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 500u), 1);
    // Twelve chunks and one repeat: only the failed chunk is sent again, not the record from its
    // start.
    EXPECT_EQ(dataWrites().size(), 13u);
    EXPECT_EQ(usbsim::i2cMemory(RECORD_AT, 368), usbsim::defaultCalibrationRecord());
}

TEST_F(CalibrationRecordTest, ChunkFailingFiveTimesGivesUp)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* line;
    };
    // Each row breaks a different step of the write and read-back of the first chunk. The mismatch
    // row ignores five writes, one for each attempt; with four, the last attempt would succeed.
    const std::vector<Case> cases = {
        {"data write", [] { usbsim::failAlways(Op::WriteI2C); },
         "Failed to write data (successfuly written 0 of 368 data\n"},
        {"read", [] { usbsim::failAlways(Op::ReadI2C); }, "Failed to read  adr=2000\n"},
        {"short read", [] { usbsim::setI2cReadCap(3); },
         "Failed to read  full data package length (3 instead of 32)\n"},
        {"mismatch",
         [] {
             usbsim::fillI2cMemory(0xFF);
             usbsim::ignoreI2cDataWrites(5);
         },
         "Perused data not equal"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        usbsim::reset();
        // The previous round left the flag set, and the module is opened anew after the reset.
        c->connected = false;
        ASSERT_TRUE(QuickUsbOpen(&c->qHandle, "QUSB-0"));
        ASSERT_EQ(c->readRaftonConfigParameters(), 1);
        c->connected = true;
        // Faults are armed only after the good read, which they would otherwise break as well.
        k.arrange();
        clock.clearSleeps();
        LogWatch log;
        EXPECT_EQ(c->writeRaftonConfigParameters(nullptr), -3);
        EXPECT_TRUE(log.contains(k.line)) << log.text();
        const auto sleeps = clock.sleeps();
        // Five attempts have four long pauses between them and none after the last. The ten short
        // ones are two per attempt, whichever step failed.
        EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 500u), 4);
        EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 10u), 10);
        usbsim::clearFaults();
    }
    c->connected = false;
}

TEST_F(CalibrationRecordTest, WriteWithoutConnectionOpensTheNamedModuleForItsTime)
{
    ASSERT_EQ(c->readRaftonConfigParameters(), 1);
    // With the handle closed and set to 0, the write has to open the module by its name and close
    // it again afterwards. Both the object and the simulator must show no open handle at the end.
    QuickUsbClose(c->qHandle);
    c->qHandle = 0;
    usbsim::fillI2cMemory(0);
    char name[] = "QUSB-0";
    EXPECT_EQ(c->writeRaftonConfigParameters(name), 1);
    EXPECT_EQ(c->qHandle, 0u);
    EXPECT_EQ(usbsim::handleOf("QUSB-0"), 0u);
    EXPECT_EQ(usbsim::i2cMemory(RECORD_AT, 368), usbsim::defaultCalibrationRecord());

    char missing[] = "QUSB-9";
    LogWatch log;
    EXPECT_EQ(c->writeRaftonConfigParameters(missing), -5);
    EXPECT_TRUE(log.contains("Failed to temporarily open QUSB-9 device.\n"));
    EXPECT_EQ(c->qHandle, 0u);

    // The name is a valid one here, so the refusal can come only from the unknown version.
    c->i2cFormatVersion = 9;
    log.restart();
    EXPECT_EQ(c->writeRaftonConfigParameters(name), -4);
    EXPECT_TRUE(log.contains("Unknown i2cMemory version [9]\n"));
}

TEST_F(CalibrationRecordTest, EraseFillsAndVerifiesEveryByte)
{
    // Four bytes from 0xFFFE run two beyond the last 16-bit address. The fill value is a char,
    // which is negative for 0xA5 where char is signed, so the check has to compare it as a byte.
    EXPECT_EQ(c->eraseI2C(0xFFFE, 4, static_cast<char>(0xA5)), 1);
    EXPECT_EQ(usbsim::i2cMemory(0xFFFE, 4), (std::vector<uint8_t>{0xA5, 0xA5, 0xA5, 0xA5}));
    EXPECT_EQ(usbsim::i2cMemory(0xFFFD, 1), std::vector<uint8_t>{0xFF});

    // One failed read-back is repeated at once.
    usbsim::failOnCall(Op::ReadI2C, 1);
    clock.clearSleeps();
    EXPECT_EQ(c->eraseI2C(RECORD_AT, 2, 0), 1);
    EXPECT_EQ(usbsim::i2cMemory(RECORD_AT, 2), (std::vector<uint8_t>{0, 0}));
    // Two bytes and one repeat make three attempts with two short pauses each. No long pause is
    // added, unlike when writing a record.
    EXPECT_EQ(clock.sleeps().size(), 6u);

    usbsim::ignoreI2cDataWrites(5);
    LogWatch log;
    // The address matters: this byte still holds 0x70 from the magic, so ignored writes of 0 are
    // noticed. The two bytes before it are already 0 and would read back right. Five failures give
    // -1 without any message.
    EXPECT_EQ(c->eraseI2C(RECORD_AT + 2, 1, 0), -1);
    EXPECT_TRUE(log.text().empty());
}

TEST_F(CalibrationRecordTest, PrintShowsTheImage)
{
    ASSERT_EQ(c->readRaftonConfigParameters(), 1);
    testing::internal::CaptureStdout();
    c->printI2cMem();
    const std::string out = testing::internal::GetCapturedStdout();
    // The whole text is compared, so a change of order, spacing or number format fails here. Small
    // numbers switch to an exponent (6E-06) while 0.00024 stays plain. Both times are midnights in
    // UTC, so the test depends on the time zone it runs in.
    EXPECT_EQ(out,
              "---------- I2C Memory ----------\n"
              "i2cMagicString: B070AAA0\n"
              "i2cFormatVersion: 12\n"
              "devName: KV3-0412\n"
              "createTime: Thu Mar 14 00:00:00 2024\n"
              "calTime: Mon Jun  2 00:00:00 2025\n"
              "vRange[0]: [-100 400]\n"
              "vRange[1]: [-60 60]\n"
              "vRange[2]: [-80 0]\n"
              "iRange: [6E-06 6E-05 0.00024 0.0024]\n"
              "rCurrent: [470 22000]\n"
              "rFilter: 180000\n"
              "cal_dac[0]: [838.7 8.1093]\n"
              "cal_dac[1]: [2043.4 33.71]\n"
              "cal_dac[2]: [118.9 -812.45]\n"
              "cal_dac[3]: [0 1]\n"
              "cal_adc_v: [-1.82 0.0091734]\n"
              "cal_adc_i[0]: [-2.1E-09 1.8342E-10]\n"
              "cal_adc_i[1]: [-1.9E-08 1.8297E-09]\n"
              "cal_adc_i[2]: [-7.7E-08 7.3301E-09]\n"
              "cal_adc_i[3]: [-8.3E-07 7.3188E-08]\n"
              "vSettling[0][0]: [1.5 0.2228]\n"
              "vSettling[0][1]: [1.2 0.25]\n"
              "vSettling[1][0]: [1.45 0.21]\n"
              "vSettling[1][1]: [1.1 0.3]\n"
              "vSettling[2][0]: [1.6 0.19]\n"
              "vSettling[2][1]: [1.3 0.27]\n");
}

} // namespace

namespace {

// Whatever bytes the memory holds, decoding either refuses them or gives an
// image of finite values with usable gains and ordered limits.
TEST(CalibrationCodec, ArbitraryBytesNeverGiveAnUnusableImage)
{
    // A fixed seed gives the same records on every run, so a failing round can be repeated. The
    // seed must not be 0, because shifts and XORs would then yield 0 forever.
    uint64_t state = 0x9E3779B97F4A7C15ull;
    auto next = [&] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    int accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        RecordValues v;
        v.version = 10 + round % 3;
        std::vector<uint8_t> record = buildRecord(v);
        // Spoil a few bytes, sometimes many.
        const int spoils = round % 5 == 0 ? 200 : 1 + static_cast<int>(next() % 6);
        for (int i = 0; i < spoils; ++i)
            record[8 + next() % (record.size() - 8)] = static_cast<uint8_t>(next());
        rafton::CalibrationImage image;
        std::string bad;
        if (!rafton::decodeRecord(record.data(), record.size(), image, bad)) {
            EXPECT_FALSE(bad.empty());
            continue;
        }
        ++accepted;
        EXPECT_EQ(image.devName[19], '\0');
        for (auto& range : image.vRange)
            EXPECT_LE(range[0], range[1]);
        // The fourth pair only where the unit drives channel c positive with it.
        const bool positiveC = (image.hwFlags & 2u) == 0 && image.vRange[2][1] > 0;
        // The fourth pair is left out where it is unused, since the decoder may keep any bytes
        // there, even NaN.
        for (int row = 0; row < (positiveC ? 4 : 3); ++row)
            EXPECT_TRUE(std::isfinite(image.cal_dac[row][0]) && std::isfinite(image.cal_dac[row][1]) &&
                        image.cal_dac[row][1] != 0.0);
        EXPECT_TRUE(std::isfinite(image.cal_adc_v[1]) && image.cal_adc_v[1] != 0.0);
        for (auto& pair : image.cal_adc_i)
            EXPECT_TRUE(std::isfinite(pair[0]) && std::isfinite(pair[1]) && pair[1] != 0.0);
    }
    EXPECT_GT(accepted, 100);  // the spoiling left many records readable
    // A record shorter than its format is refused, never read past.
    const std::vector<uint8_t> record = buildFormat12(RecordValues{});
    rafton::CalibrationImage image;
    std::string bad;
    // One byte less than the 368 of format 12. The content is valid, so only the length can be the
    // reason for the refusal.
    EXPECT_FALSE(rafton::decodeRecord(record.data(), 367, image, bad));
}

} // namespace
