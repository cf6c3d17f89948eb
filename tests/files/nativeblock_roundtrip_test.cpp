// Data sets saved from a trace store and read back: the bytes against the
// data stream's own, the decoded values against the store and against the
// independent Python reader, and the store rebuilt from the file against
// the store that wrote it.
#include "datablockinstall.h"
#include "datafilesearch.h"
#include "nativeblock.h"
#include "tracestore.h"
#include "vdf_builder.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <random>

namespace {

using vdftest::bitsOf;

// One way to fill a store before saving. The name also becomes part of the test's name, and the
// two flags choose what happens after the last acquisition.
struct DataSetCase
{
    const char* name;
    unsigned x;
    unsigned y;
    int acquisitions;
    bool emptyRingAfter; // setAvgEnv(0) after the data: dimensions, no traces
    bool clearAfter;
};

// Both scan kinds, one trace and a full ring, the average alone, a clear.
const DataSetCase dataSets[] = {
    {"averaged_one_trace", 1, 200, 1, false, false},
    {"averaged_32_of_40", 1, 64, 40, false, false},
    {"resolved_one_trace", 100, 20, 1, false, false},
    {"resolved_32_of_33", 7, 50, 33, false, false},
    {"average_only", 3, 10, 5, true, false},
    {"cleared", 4, 16, 3, false, true},
};

// Adds random traces of 2xy doubles, so a 7 x 50 case takes 700 per acquisition. The ASSERT leaves
// only this helper, not the test that called it.
void fill(TraceStore& store, const DataSetCase& c, std::mt19937_64& rng)
{
    store.setAvgEnv(0);
    for (int i = 0; i < c.acquisitions; ++i) {
        const auto t = vdftest::randomTrace(rng, 2ull * c.x * c.y);
        ASSERT_EQ(store.addData(t.data(), c.x, c.y), 1);
    }
    if (c.emptyRingAfter)
        store.setAvgEnv(0);
    if (c.clearAfter)
        store.clearData();
}

// Copies stored trace k, where 0 is the newest. The caller keeps k below stored().
std::vector<double> slot(const TraceStore& s, uint k)
{
    const double* p = s.traces(k);
    return std::vector<double>(p, p + 2ull * s.xLength() * s.yLength());
}

// The file has room for an average even when the store holds none; zeros stand there in that case.
// After a clear the size is 0 and the vector is empty.
std::vector<double> storedAverage(const TraceStore& s)
{
    const std::size_t size = 2ull * s.xLength() * s.yLength();
    if (!s.holdsTrace(TraceStore::averageIndex))
        return std::vector<double>(size, 0.0);
    return std::vector<double>(s.avgTrace(), s.avgTrace() + size);
}

// Compares bit patterns, so -0.0 against 0.0 counts as a difference, and stops at the first one.
void expectSameBits(const std::vector<double>& actual, const std::vector<double>& expected, const std::string& what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < actual.size(); ++i)
        ASSERT_EQ(bitsOf(actual[i]), bitsOf(expected[i])) << what << " value " << i;
}

// The block as the data stream writes it from the store's contents.
QByteArray referenceBlock(const TraceStore& s, quint32 frame, double timeRes, quint32 acqStart)
{
    // Goes through the test builder instead of the encoder under test, so the two arrive at the
    // bytes independently. Traces are added newest first, as the block stores them.
    vdftest::Contents contents;
    contents.frame = frame;
    contents.timeRes = timeRes;
    contents.acqStart = acqStart;
    contents.y = s.yLength();
    contents.x = s.xLength();
    for (uint k = 0; k < s.stored(); ++k)
        contents.traces.push_back(slot(s, k));
    contents.count = s.avgCount();
    contents.withAverage = true;
    contents.average = storedAverage(s);
    return vdftest::build(contents);
}

class DataSetRoundTrip : public ::testing::TestWithParam<DataSetCase>
{
};

// Follows one data set through the whole cycle: encode, find behind an INI part, decode, read with
// Python, install in a new store and encode again. Each stage is compared with the store that was
// written, so the first failing check tells which stage lost something.
TEST_P(DataSetRoundTrip, SavedAndReopenedAsTheStoreHeldIt)
{
    const DataSetCase& c = GetParam();
    // The seed depends on the shape, so cases get different data but the same data on each run.
    std::mt19937_64 rng(0x5EED + c.x * 131 + c.y);
    TraceStore written;
    fill(written, c, rng);
    const uint n = written.stored();
    const std::size_t size = 2ull * written.xLength() * written.yLength();
    // Picks a frame in the middle, counted from 1: 51 for 100 frames, 4 for 7.
    const quint32 frame = c.x > 1 ? c.x / 2 + 1 : 1;
    const double timeRes = 12.5;
    const quint32 acqStart = 250;

    // Bytes: the data stream's, whether built whole or streamed to a device.
    const QByteArray block = encodeNativeBlock(written, frame, timeRes, acqStart);
    // A trace takes 8 * size bytes and the average counts as one more. For 1 x 200 with one trace,
    // size is 400 and the block has 50 + 2 * 3200 = 6450 bytes.
    EXPECT_EQ(quint64(block.size()), 50 + 16ull * size / 2 * (n + 1));
    EXPECT_EQ(quint64(block.size()), nativeBlockSize(written));
    EXPECT_EQ(block, referenceBlock(written, frame, timeRes, acqStart));
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    ASSERT_TRUE(writeNativeBlock(sink, written, frame, timeRes, acqStart));
    EXPECT_EQ(sink.data(), block);

    // Found behind an INI part and decoded to the store's values.
    const QByteArray ini = "[TracePlotter]\naverageBox=0\n";
    const QByteArray file = ini + block;
    const DataFileLocation loc = findDataBlock(file);
    ASSERT_TRUE(loc.found());
    EXPECT_EQ(loc.version, 13u);
    EXPECT_EQ(loc.iniEnd, ini.size());
    // The first 18 bytes of the block end with the version, and decoding starts right behind them.
    EXPECT_EQ(loc.afterVersion, ini.size() + 18);
    const DecodedBlock decoded =
        decodeNativeBlock(file.constData() + loc.afterVersion, file.size() - loc.afterVersion, loc.version, false);
    ASSERT_TRUE(decoded.ok());
    const DataBlock& b = decoded.block;
    EXPECT_EQ(b.frame, frame);
    EXPECT_EQ(bitsOf(b.timeRes), bitsOf(timeRes));
    EXPECT_EQ(b.acqStart, acqStart);
    EXPECT_EQ(b.yLength, written.yLength());
    EXPECT_EQ(b.xLength, written.xLength());
    ASSERT_EQ(b.traces.size(), n);
    for (uint k = 0; k < n; ++k)
        expectSameBits(b.traces[k], slot(written, k), "trace " + std::to_string(k));
    EXPECT_EQ(b.avgCount, written.avgCount());
    EXPECT_TRUE(b.hasAverage);
    EXPECT_FALSE(b.averageIsSum);
    expectSameBits(b.average, storedAverage(written), "average");

    // The independent reader sees the same values.
    ASSERT_TRUE(vdftest::writeFile("set.vdf", file));
    const vdftest::PyResult py = vdftest::readWithPython("set.vdf");
    ASSERT_EQ(py.status, "ok");
    EXPECT_EQ(py.fields.at("frame"), std::to_string(frame));
    // The script prints the double as its hexadecimal bit pattern, so no decimal rounding can hide
    // a difference.
    EXPECT_EQ(std::stoull(py.fields.at("timeRes"), nullptr, 16), bitsOf(timeRes));
    EXPECT_EQ(py.fields.at("yLength"), std::to_string(written.yLength()));
    EXPECT_EQ(py.fields.at("xLength"), std::to_string(written.xLength()));
    EXPECT_EQ(py.fields.at("count"), std::to_string(written.avgCount()));
    ASSERT_EQ(py.traces.size(), n);
    for (uint k = 0; k < n; ++k) {
        const auto expected = slot(written, k);
        ASSERT_EQ(py.traces[k].size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(py.traces[k][i], bitsOf(expected[i])) << "trace " << k << " value " << i;
    }
    ASSERT_TRUE(py.average.has_value());
    const auto avg = storedAverage(written);
    ASSERT_EQ(py.average->size(), avg.size());
    for (std::size_t i = 0; i < avg.size(); ++i)
        ASSERT_EQ((*py.average)[i], bitsOf(avg[i])) << "average value " << i;

    // Installed: the newest is the newest again, the average is the stored
    // value multiplied by the count and divided by it again.
    TraceStore reopened;
    reopened.setAvgEnv(0);
    ASSERT_EQ(installDataBlock(reopened, b), 1);
    ASSERT_EQ(reopened.stored(), n);
    // A block without traces leaves the reopened store empty, even where the file carried
    // dimensions, as after setAvgEnv(0). The checks below read slots and the average, so the test
    // ends here for such sets.
    if (n == 0) {
        EXPECT_EQ(reopened.yLength(), 0u);
        EXPECT_EQ(reopened.avgCount(), 0u);
        EXPECT_FALSE(reopened.holdsTrace(TraceStore::averageIndex));
        return;
    }
    for (uint k = 0; k < n; ++k)
        expectSameBits(slot(reopened, k), slot(written, k), "installed slot " + std::to_string(k));
    EXPECT_EQ(reopened.avgCount(), written.avgCount());
    std::vector<double> expectedSum(size), expectedAvg(size);
    for (std::size_t i = 0; i < size; ++i) {
        // Multiplying and dividing again can change the last digit of a value. The expectation
        // therefore repeats both steps in the same order instead of using the saved average.
        expectedSum[i] = avg[i] * written.avgCount();
        expectedAvg[i] = expectedSum[i] / written.avgCount();
    }
    expectSameBits(std::vector<double>(reopened.sumTrace(), reopened.sumTrace() + size), expectedSum, "sum");
    expectSameBits(storedAverage(reopened), expectedAvg, "installed average");

    // Saved again: everything up to the average is byte for byte the same.
    const QByteArray again = encodeNativeBlock(reopened, frame, timeRes, acqStart);
    ASSERT_EQ(again.size(), block.size());
    // The average is the last part of the block: for 1 x 200 with one trace it starts at 6450 -
    // 3200 = 3250. It is left out because the rounding above may have changed it; the count in
    // front of it is still compared.
    const int averageAt = block.size() - int(size * 8);
    EXPECT_EQ(again.left(averageAt), block.left(averageAt));
}

// Takes the case name as the test name; GoogleTest needs it to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(DataSets, DataSetRoundTrip, ::testing::ValuesIn(dataSets),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NativeBlockLayout, ClearedStoreGivesFiftyBytesThatReopenEmpty)
{
    TraceStore store;
    store.setAvgEnv(0);
    const std::vector<double> t(2 * 8, 1.5);
    store.addData(t.data(), 1, 8);
    store.clearData();
    const QByteArray block = encodeNativeBlock(store, 1, 1.0, 0);
    // 18 bytes up to the version, 16 for frame, time resolution and start, and four counters of 4
    // bytes each.
    ASSERT_EQ(block.size(), 50);
    EXPECT_EQ(block.left(18), QByteArray::fromHex("0d0a5b444154415d0d0aacdcb0700000000d"));
    // y, x, N at 34, 38, 42 and the count at 46: all zero.
    EXPECT_EQ(block.mid(34), QByteArray(16, '\0'));

    const DecodedBlock d = decodeNativeBlock(block.constData() + 18, block.size() - 18, 13, true);
    ASSERT_TRUE(d.ok());
    EXPECT_TRUE(d.block.traces.empty());
    EXPECT_FALSE(d.block.averageInstallable());
    TraceStore reopened;
    reopened.setAvgEnv(0);
    // The store gets data first, so the checks below prove that installing an empty block removes
    // what was there.
    reopened.addData(t.data(), 1, 8);
    EXPECT_EQ(installDataBlock(reopened, d.block), 1);
    EXPECT_EQ(reopened.stored(), 0u);
    EXPECT_EQ(reopened.yLength(), 0u);
    EXPECT_EQ(reopened.avgCount(), 0u);
}

TEST(NativeBlockLayout, ThreeTracesOfOneFrameWithHundredPoints)
{
    TraceStore store;
    store.setAvgEnv(0);
    std::vector<double> t(200);
    for (int id = 1; id <= 3; ++id) {
        for (int i = 0; i < 100; ++i) {
            t[i] = i;
            // The current at point i is -id * i millionths, so a single value tells which
            // acquisition a trace came from.
            t[100 + i] = -id * 1e-6 * i;
        }
        store.addData(t.data(), 1, 100);
    }
    const QByteArray block = encodeNativeBlock(store, 1, 1.0, 0);
    EXPECT_EQ(block.size(), 50 + 3 * 1600 + 1600);
    // Newest first: the first trace's current at point 1 is that of the third acquisition.
    const DecodedBlock d = decodeNativeBlock(block.constData() + 18, block.size() - 18, 13, true);
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(d.block.traces[0][101], -3e-6);
    EXPECT_EQ(d.block.traces[2][101], -1e-6);
    EXPECT_EQ(d.block.avgCount, 3u);
    // Index 101 is point 1 behind the 100 voltages. The mean of -1e-6, -2e-6 and -3e-6 is -2e-6;
    // summing and dividing may round, hence the comparison with a small tolerance.
    EXPECT_DOUBLE_EQ(d.block.average[101], -2e-6);
}

// Accepts `limit` bytes, then fails every write.
class ShortDevice : public QIODevice
{
public:
    explicit ShortDevice(qint64 limit) : limit_(limit) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 len) override
    {
        // Refuses a write that does not fit as a whole instead of taking part of it, so the
        // failure comes without a short count before it.
        if (taken_ + len > limit_)
            return -1;
        taken_ += len;
        return len;
    }

private:
    qint64 limit_;
    qint64 taken_ = 0;
};

TEST(NativeBlockLayout, SinkThatStopsTakingBytesIsReported)
{
    TraceStore store;
    store.setAvgEnv(0);
    const std::vector<double> t(2 * 3 * 10, 0.25);
    store.addData(t.data(), 3, 10);
    store.addData(t.data(), 3, 10);
    // Each trace and the average take 480 bytes, so the total is 50 + 3 * 480 = 1490. The first
    // trace starts at byte 46 and the count covers bytes 1006 to 1009, which the limit of 1008
    // cuts in half.
    const qint64 total = qint64(nativeBlockSize(store));
    // Cut in the head, in the first trace, in the count and in the average.
    for (qint64 limit : {qint64(0), qint64(20), qint64(46 + 100), total - 480 - 2, total - 1}) {
        ShortDevice sink(limit);
        EXPECT_FALSE(writeNativeBlock(sink, store, 1, 1.0, 0)) << limit;
    }
    // A device with room for exactly the announced size must be enough, which also shows that no
    // byte beyond nativeBlockSize is written.
    ShortDevice enough(total);
    EXPECT_TRUE(writeNativeBlock(enough, store, 1, 1.0, 0));
}

} // namespace
