// Hand-made files of versions 10 to 13, good and damaged, opened as the open
// command opens them; every verdict and every value read is checked against
// the independent Python reader.
#include "datablockinstall.h"
#include "open_pipeline.h"
#include "tracestore.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

using namespace vdftest;

// The tests share small traces of 2 · goodY · goodX = 2 · 3 · 2 = 12 doubles. A test typically
// takes goodContents for a version, changes one thing in it, turns it into bytes with build and
// reads those back with openBytes. The search result, the block error and the values read are then
// checked, and the install tests pass the block on to a trace store or to recording callbacks.
constexpr quint32 goodY = 3;
constexpr quint32 goodX = 2;

// Two traces of 2 frames by 3 points, with the average (or the running sum)
// wherever the version carries one.
Contents goodContents(quint32 version)
{
    // The version is the seed, so the generator gives the same sequence on each run and a failing
    // row can be repeated.
    std::mt19937_64 rng(version);
    Contents s;
    s.version = version;
    s.frame = 2;
    s.timeRes = 0.75;
    s.acqStart = 40;
    s.y = goodY;
    s.x = goodX;
    s.traces = {randomTrace(rng, 2 * goodY * goodX), randomTrace(rng, 2 * goodY * goodX)};
    // A count different from the 2 traces present lets the install tests tell a count taken from
    // the file (7) from one made by adding traces (2).
    s.count = 7;
    s.average = randomTrace(rng, 2 * goodY * goodX);
    s.withAverage = true;
    // Box 17 is the setting under which a version 12 file carries the average. A test that
    // replaces this text for version 12 must also set withAverage to match, or the block's length
    // no longer fits its settings.
    s.ini = "[Header]\ndeviceName=unit\n\n[TracePlotter]\ncurveIButton=true\naverageBox=17\n";
    // Version 10 has neither a count nor an average, only a numeric code for the setting. In
    // version 11 the text "Avg INF" announces that a count and a running sum follow the traces;
    // versions 12 and 13 keep the defaults above.
    if (version == 10) {
        s.withCount = false;
        s.withAverage = false;
        s.code = 7;
    } else if (version == 11) {
        s.text = "Avg INF";
    }
    return s;
}

// One damage or variation: change edits a fresh copy of the good contents before they become
// bytes, and expected is the verdict on the block after a successful search. The same row runs for
// four versions, so its verdict may not depend on the layout.
struct Row
{
    const char* name;
    std::function<void(Contents&)> change;
    DataBlockError expected;
};

const std::vector<double> noValues;

// Where a row sets n, that is the number of traces announced, while traces holds those really
// written. With n = 1 and two traces written, the 12 doubles of one trace are left over, hence
// TrailingBytes; with n = 3 the bytes run out, hence Truncated.
const Row rows[] = {
    {"good", [](Contents&) {}, DataBlockError::None},
    {"no_traces", [](Contents& s) { s.traces.clear(); }, DataBlockError::None},
    {"cleared",
     [](Contents& s) {
         // A cleared store as a file: with both lengths 0 the average has no values either, so it
         // must be emptied too. Zero lengths are refused only when traces are announced, as the
         // two EmptyTraces rows show.
         s.traces.clear();
         s.y = s.x = 0;
         s.average.clear();
     },
     DataBlockError::None},
    {"thirty_three_traces",
     [](Contents& s) {
         // All 33 traces are really written, so the refusal comes from the number itself and not
         // from missing bytes.
         while (s.traces.size() < 33)
             s.traces.push_back(s.traces[0]);
     },
     DataBlockError::TooManyTraces},
    {"count_word_all_ones", [](Contents& s) { s.n = 0xFFFFFFFF; }, DataBlockError::TooManyTraces},
    {"no_points_with_traces", [](Contents& s) { s.y = 0; }, DataBlockError::EmptyTraces},
    {"no_frames_with_traces", [](Contents& s) { s.x = 0; }, DataBlockError::EmptyTraces},
    // 2·y·x = 2^32: one double more than the store can count.
    {"trace_of_two_to_the_32_doubles",
     [](Contents& s) {
         // 2 · 65536 · 32768 = 2^32. One trace is announced but none written, so a reader that
         // looked at the remaining bytes first would say Truncated; the size has to be judged
         // before that.
         s.y = 0x10000;
         s.x = 0x8000;
         s.n = 1;
         s.traces.clear();
         s.average.clear();
     },
     DataBlockError::Oversized},
    // 16·y·x = 2^36 wraps to 0 in 32 bits: exactly the bytes present (none)
    // to a reader that multiplies in 32 bits.
    {"bytes_wrapping_to_zero",
     [](Contents& s) {
         // 65536 · 65536 is 2^32, which is already 0 in 32 bits. The product has to be formed in a
         // wider type for this row to be refused as Oversized.
         s.y = 0x10000;
         s.x = 0x10000;
         s.n = 1;
         s.traces.clear();
         s.average.clear();
     },
     DataBlockError::Oversized},
    {"sizes_at_the_top_of_64_bits",
     [](Contents& s) {
         // The product y · x is 2^64 - 2^33 + 1 and still fits 64 unsigned bits, but doubling it
         // for the number of values does not. A size check that multiplies first and compares
         // afterwards would see a wrapped number.
         s.y = 0xFFFFFFFF;
         s.x = 0xFFFFFFFF;
     },
     DataBlockError::Oversized},
    {"more_traces_announced_than_present", [](Contents& s) { s.n = 3; }, DataBlockError::Truncated},
    {"more_points_announced_than_present", [](Contents& s) { s.y = goodY + 1; }, DataBlockError::Truncated},
    {"fewer_traces_announced_than_present", [](Contents& s) { s.n = 1; }, DataBlockError::TrailingBytes},
    {"one_trailing_byte", [](Contents& s) { s.tail = QByteArray(1, '\n'); }, DataBlockError::TrailingBytes},
    {"trailing_double", [](Contents& s) { s.tail = QByteArray(8, '\0'); }, DataBlockError::TrailingBytes},
};

// Carries the file version as its parameter, so that each TEST_P body below runs once per version.
class CraftedFiles : public ::testing::TestWithParam<quint32>
{
};

TEST_P(CraftedFiles, EveryRowReadOrRefusedAsDecided)
{
    const quint32 version = GetParam();
    for (const Row& row : rows) {
        // Built anew for each row, because change edits it in place and one row's damage must not
        // reach the next.
        Contents contents = goodContents(version);
        row.change(contents);
        const QByteArray file = build(contents);
        const Opened o = openBytes(file);
        const std::string what = std::string("v") + std::to_string(version) + " " + row.name;
        // The rows damage only what follows the version word, so the search must still succeed; a
        // failure here means the test file itself was built wrongly.
        ASSERT_TRUE(o.location.found()) << what;
        EXPECT_EQ(o.error, row.expected) << what;
        if (o.error == DataBlockError::None) {
            EXPECT_EQ(o.block.traces.size(), contents.traces.size()) << what;
            // Holds for the row without traces too: the block reports an average whenever the file
            // carries one, and it is the install that drops an average with no traces beside it.
            EXPECT_EQ(o.block.hasAverage, contents.withAverage) << what;
        } else {
            // Refused whole: nothing of the block is handed out.
            EXPECT_TRUE(o.block.traces.empty() && o.block.average.empty() && o.block.yLength == 0) << what;
        }
        expectPythonAgrees(file, o, what);
    }
}

// Every cut of a good file, from the version word on, is refused; before
// it the search itself finds nothing or an unreadable version.
TEST_P(CraftedFiles, CutAnywhereIsRefused)
{
    const quint32 version = GetParam();
    const QByteArray file = build(goodContents(version));
    const DataFileLocation whole = findDataBlock(file);
    ASSERT_TRUE(whole.found());
    // The version is a 4-byte word, so it starts 4 bytes before the position the search reports as
    // following it.
    const qint64 versionAt = whole.afterVersion - 4;
    std::vector<qint64> pythonCuts;
    // Runs from the empty file to the file short of its last byte. The uncut file is left out,
    // since it is a good one.
    for (qint64 cut = 0; cut < file.size(); ++cut) {
        const QByteArray part = file.left(int(cut));
        const Opened o = openBytes(part);
        const std::string what = "v" + std::to_string(version) + " cut at " + std::to_string(cut);
        // Up to here the magic or the sequence before the version is incomplete, so no block is
        // recognised at all.
        if (cut < versionAt) {
            EXPECT_EQ(o.location.status, DataSearchStatus::BadFormat) << what;
        } else if (cut < whole.afterVersion) {
            // With 0 to 3 bytes of the version word present the block is recognised but its
            // version can't be read, and that is reported as too old rather than as a bad format.
            EXPECT_EQ(o.location.status, DataSearchStatus::VersionTooOld) << what;
        } else {
            ASSERT_TRUE(o.location.found()) << what;
            EXPECT_EQ(o.error, DataBlockError::Truncated) << what;
        }
    }
    // The Python reader at one cut per section: the version word, the sizes,
    // the first trace, the count, the last byte of the average (or trace).
    const qint64 size = file.size();
    const qint64 tail = version == 10 ? 0 : 4 + 48;
    const qint64 tracesAt = size - 2 * 48 - tail;
    for (qint64 cut : {versionAt + 2, tracesAt - 6, tracesAt + 20, tracesAt + 96 + 2, size - 1}) {
        const QByteArray part = file.left(int(cut));
        expectPythonAgrees(part, openBytes(part), "v" + std::to_string(version) + " cut " + std::to_string(cut));
    }
}

// The prefix makes the suite's full name Versions/CraftedFiles, which keeps it apart from the
// plain TEST cases below that use the name CraftedFiles without this fixture. The lambda ends each
// test name in v10 to v13 instead of an index.
INSTANTIATE_TEST_SUITE_P(Versions, CraftedFiles, ::testing::Values(10u, 11u, 12u, 13u),
                         [](const auto& info) { return "v" + std::to_string(info.param); });

// The setting and the bytes have to agree. An average written under box 11 is left over after the
// traces, hence TrailingBytes, and one promised by box 17 but not written makes the block end
// early, hence Truncated.
TEST(CraftedFiles, VersionTwelveCarriesTheAverageOnlyForBoxSeventeen)
{
    struct Case
    {
        const char* ini;
        bool averageWritten;
        DataBlockError expected;
    };
    const Case cases[] = {
        {"[TracePlotter]\naverageBox=17\n", true, DataBlockError::None},
        {"[TracePlotter]\naverageBox=11\n", false, DataBlockError::None},
        {"[TracePlotter]\naverageBox=3\n", false, DataBlockError::None},
        {"[Header]\ndate=x\n", false, DataBlockError::None}, // no group: box 0
        {"[TracePlotter]\naverageBox=11\n", true, DataBlockError::TrailingBytes},
        {"[TracePlotter]\naverageBox=17\n", false, DataBlockError::Truncated},
    };
    for (const Case& c : cases) {
        Contents contents = goodContents(12);
        contents.ini = c.ini;
        // Only the average is switched; the count stays in the block in each case, as goodContents
        // sets it for version 12.
        contents.withAverage = c.averageWritten;
        const QByteArray file = build(contents);
        const Opened o = openBytes(file);
        const std::string what = std::string(c.ini) + (c.averageWritten ? " with average" : " without");
        ASSERT_TRUE(o.location.found()) << what;
        EXPECT_EQ(o.error, c.expected) << what;
        if (o.error == DataBlockError::None) {
            EXPECT_EQ(o.block.hasAverage, c.averageWritten) << what;
        }
        expectPythonAgrees(file, o, what);
    }
}

// Bytes inside the block that read as an INI group setting the average: the
// INI part alone decides, so the block keeps its true length.
TEST(CraftedFiles, KeysInsideTheBlockAreNoSettings)
{
    Contents contents = goodContents(12);
    contents.ini = "[TracePlotter]\naverageBox=3\n";
    contents.withAverage = false;
    // Starts and ends with line breaks so that the group header and the key stand on lines of
    // their own, as a settings parser needs to recognise them.
    const QByteArray injected = "\n[TracePlotter]\naverageBox=17\n\n";
    QByteArray file = build(contents);
    const DataFileLocation loc = findDataBlock(file);
    ASSERT_TRUE(loc.found());
    // Over the first trace's doubles, which may hold any bit pattern.
    file.replace(int(loc.afterVersion) + 28, injected.size(), injected);
    ASSERT_TRUE(file.contains(injected));

    // Shows that the injected text really works as a setting when the whole file is parsed: the
    // later 17 replaces the 3 of the INI part. Without this check the test could pass with
    // harmless bytes.
    EXPECT_EQ(averageBoxOf(file), 17) << "the settings class over the whole file reads the block's key";
    EXPECT_EQ(averageBoxOf(iniPart(file, loc)), 3);
    EXPECT_FALSE(iniPart(file, loc).contains("averageBox=17"));
    const Opened o = openBytes(file);
    ASSERT_EQ(o.error, DataBlockError::None);
    EXPECT_FALSE(o.block.hasAverage);
    expectPythonAgrees(file, o, "injected");
}

// The setting is a serialised string: a 4-byte length in bytes, then UTF-16 text. Length ffffffff
// stands for a null string and 0 for an empty one; 3 can't hold whole 2-byte characters, and
// 7ffffff0 reaches far past the end of the file. Only the exact spelling "Avg INF" makes a count
// and a sum follow.
TEST(CraftedFiles, AllBinaryVersionEleven)
{
    struct Case
    {
        const char* name;
        QByteArray rawText;
        QString text;
        DataBlockError expected;
        bool sum;
    };
    const Case cases[] = {
        {"avg_inf", {}, "Avg INF", DataBlockError::None, true},
        {"number", {}, "64", DataBlockError::None, false},
        {"null_string", QByteArray::fromHex("ffffffff"), {}, DataBlockError::None, false},
        {"empty_string", QByteArray::fromHex("00000000"), {}, DataBlockError::None, false},
        {"odd_byte_count", QByteArray::fromHex("00000003414243"), {}, DataBlockError::BadAverageSetting, false},
        {"string_beyond_the_end", QByteArray::fromHex("7ffffff0"), {}, DataBlockError::Truncated, false},
        {"avg_inf_in_other_case", {}, "avg inf", DataBlockError::None, false},
    };
    for (const Case& c : cases) {
        Contents contents = goodContents(11);
        contents.rawText = c.rawText;
        contents.text = c.text;
        // Count and sum are written together or not at all, which is how the block length follows
        // from the text in version 11.
        contents.withCount = contents.withAverage = c.sum;
        const QByteArray file = build(contents);
        const Opened o = openBytes(file);
        EXPECT_EQ(o.error, c.expected) << c.name;
        if (o.error == DataBlockError::None) {
            EXPECT_EQ(o.block.hasAverage, c.sum) << c.name;
            EXPECT_EQ(o.block.averageIsSum, c.sum) << c.name;
            // A null string must stay distinguishable from an empty one after reading, so the
            // empty_string row expects isNull to be false.
            EXPECT_EQ(o.block.legacy.averageText.isNull(), c.rawText == QByteArray::fromHex("ffffffff")) << c.name;
        }
        expectPythonAgrees(file, o, c.name);
    }
}

// A nonzero byte counts as true, so showIEDF = 9 reads back as true and as 1 in the Python
// reader's line. Mode and code are handed through as stored, without a range check.
TEST(CraftedFiles, AllBinarySettingsBytes)
{
    Contents contents = goodContents(10);
    contents.showI = 0;
    contents.showIEDF = 9;
    contents.mode = 7;
    contents.code = 16;
    const QByteArray file = build(contents);
    const Opened o = openBytes(file);
    ASSERT_EQ(o.error, DataBlockError::None);
    EXPECT_FALSE(o.block.legacy.showI);
    EXPECT_TRUE(o.block.legacy.showIEDF);
    EXPECT_EQ(o.block.legacy.dispMode, 7);
    EXPECT_EQ(o.block.legacy.averageCode, 16);
    ASSERT_TRUE(writeFile("legacy.vdf", file));
    EXPECT_EQ(readWithPython("legacy.vdf").fields.at("legacy"), "0 1 7 16 -");

    // A native layout with a version of the all-binary formats is no
    // all-binary file: the magic is not at byte 0.
    contents.allBinary = false;
    const QByteArray misplaced = build(contents);
    const Opened m = openBytes(misplaced);
    ASSERT_TRUE(m.location.found());
    EXPECT_FALSE(m.location.allBinary);
    EXPECT_EQ(m.error, DataBlockError::BadMagic);
    expectPythonAgrees(misplaced, m, "native layout, version 10");
}

// In version 10 the index is the code minus 5, so 9 gives 4 and 16 gives 11, while codes outside 5
// to 16 fall back to 0. In version 11 the text "64" gives 2 and "352" gives 11, a step of 32 per
// box. "100" fits no box and "384" would be box 12, so both are refused, but text that is no
// usable number gives 0.
TEST(LegacyAverageSetting, BoxIndexAsTheFileNamesIt)
{
    struct Case
    {
        quint32 version;
        quint16 code;
        const char* text;
        bool ok;
        int index;
    };
    const Case cases[] = {
        {10, 5, nullptr, true, 0},   {10, 16, nullptr, true, 11}, {10, 17, nullptr, true, 0},
        {10, 4, nullptr, true, 0},   {10, 0, nullptr, true, 0},   {10, 9, nullptr, true, 4},
        {11, 0, "64", true, 2},      {11, 0, "32", true, 0},      {11, 0, "1", true, 0},
        {11, 0, "abc", true, 0},     {11, 0, "100", false, 0},    {11, 0, "Avg INF", true, 0},
        {11, 0, "352", true, 11},    {11, 0, "384", false, 0},    {11, 0, "-64", true, 0},
        {11, 0, "99999999999999999999", true, 0},
    };
    for (const Case& c : cases) {
        DataBlock b;
        b.version = c.version;
        b.legacy.averageCode = c.code;
        // A missing text becomes a null QString, not an empty one, which is the state of a version
        // 10 block.
        b.legacy.averageText = c.text ? QString(c.text) : QString();
        const LegacyAverageChoice choice = legacyAverageIndex(b, 12);
        EXPECT_EQ(choice.ok, c.ok) << c.version << " " << c.code << " " << (c.text ? c.text : "");
        // A refused setting has no meaningful index, so it is compared only when ok is expected.
        if (c.ok) {
            EXPECT_EQ(choice.index, c.index) << c.version << " " << c.code << " " << (c.text ? c.text : "");
        }
    }
    DataBlock nullText;
    nullText.version = 11;
    EXPECT_TRUE(legacyAverageIndex(nullText, 12).ok);
    EXPECT_EQ(legacyAverageIndex(nullText, 12).index, 0);
}

// For version 12 the index is the value minus 5 and not below 0: 11 gives 6, 18 gives 13, and 3
// gives 0. Value 17 is the exception, giving index 0 with an average following. Version 13 values
// are used unchanged and the average follows for each of them.
TEST(AverageBoxSetting, RemappedForVersionTwelveOnly)
{
    struct Case
    {
        quint32 version;
        int value;
        int index;
        bool average;
    };
    const Case cases[] = {{12, 17, 0, true},  {12, 11, 6, false}, {12, 3, 0, false}, {12, 5, 0, false},
                          {12, 6, 1, false},  {12, 16, 11, false}, {12, 18, 13, false}, {13, 11, 11, true},
                          {13, 17, 17, true}, {13, 0, 0, true}};
    for (const Case& c : cases) {
        const AverageBoxSetting s = averageBoxFromFile(c.version, c.value);
        EXPECT_EQ(s.index, c.index) << c.version << " " << c.value;
        EXPECT_EQ(s.averageFollows, c.average) << c.version << " " << c.value;
    }
}

// What reaches the store: traces oldest first, the count, and the average
// only where it can mean something.
TEST(InstallGuards, AverageOnlyBesideTracesAndWithACount)
{
    struct Case
    {
        const char* name;
        quint32 version;
        std::function<void(Contents&)> change;
        uint stored;
        uint avgCount;
        bool averageFromFile;
    };
    // The last three members are the traces held, the count held, and whether the average comes
    // from the file. A version 12 file without an average still sets the count to 7, while a
    // version 11 sum with count 0 is ignored and leaves the count of the 2 traces added.
    const Case cases[] = {
        {"native", 13, [](Contents&) {}, 2, 7, true},
        {"native_average_without_traces", 13, [](Contents& s) { s.traces.clear(); }, 0, 0, false},
        {"native_count_zero", 13, [](Contents& s) { s.count = 0; }, 2, 0, false},
        {"v12_without_average", 12,
         [](Contents& s) {
             s.ini = "[TracePlotter]\naverageBox=8\n";
             s.withAverage = false;
         },
         2, 7, false},
        {"v11_sum", 11, [](Contents&) {}, 2, 7, true},
        {"v11_sum_without_traces", 11, [](Contents& s) { s.traces.clear(); }, 0, 0, false},
        {"v11_sum_count_zero", 11, [](Contents& s) { s.count = 0; }, 2, 2, false},
        {"v10", 10, [](Contents&) {}, 2, 2, false},
    };
    for (const Case& c : cases) {
        Contents contents = goodContents(c.version);
        c.change(contents);
        const Opened o = openBytes(build(contents));
        ASSERT_EQ(o.error, DataBlockError::None) << c.name;
        TraceStore store;
        store.setAvgEnv(0);
        ASSERT_EQ(installDataBlock(store, o.block), 1) << c.name;
        EXPECT_EQ(store.stored(), c.stored) << c.name;
        EXPECT_EQ(store.avgCount(), c.avgCount) << c.name;
        // Without traces the average slot must stay empty even though the file carried an average.
        // The loop moves on here because the checks below read contents.traces[0] and [1].
        if (c.stored == 0) {
            EXPECT_FALSE(store.holdsTrace(TraceStore::averageIndex)) << c.name;
            continue;
        }
        // The file lists the newest first; the store holds it in slot 0.
        const std::size_t size = 2 * goodX * goodY;
        for (uint k = 0; k < c.stored; ++k)
            for (std::size_t i = 0; i < size; ++i)
                ASSERT_EQ(bitsOf(store.traces(k)[i]), bitsOf(contents.traces[k][i])) << c.name << " slot " << k;
        for (std::size_t i = 0; i < size; ++i) {
            const double fromTraces = (contents.traces[0][i] + contents.traces[1][i]) / 2;
            // Version 11 stores a running sum, the later ones a mean that is multiplied by the
            // count on install. Repeating that multiplication and the division below gives the
            // same rounding as the store, which a bitwise comparison needs.
            const double sum = contents.version == 11 ? contents.average[i] : contents.average[i] * contents.count;
            const double expected = c.averageFromFile ? sum / contents.count : fromTraces;
            const double fromStore = store.avgTrace()[i];
            // A zero may come back with the other sign, so the two zeros count as equal here.
            EXPECT_TRUE(bitsOf(fromStore) == bitsOf(expected) || (fromStore == 0 && expected == 0))
                << c.name << " average value " << i;
        }
    }
}

// The order of the store operations, the redraw point, and a failed add
// ending the install.
TEST(InstallGuards, OperationsInOrderThroughTheCallersStore)
{
    DataBlock b;
    b.yLength = 1;
    b.xLength = 1;
    // The first value of each trace serves as its name in the recorded calls, so "add 1" is the
    // oldest trace and must come first.
    b.traces = {{3.0, 30.0}, {2.0, 20.0}, {1.0, 10.0}}; // newest first
    b.avgCount = 4;
    b.average = {0.5, 5.0};
    for (bool withAverage : {true, false}) {
        b.hasAverage = withAverage;
        std::vector<std::string> calls;
        const int r = installDataBlockWith(
            b,
            [&](const double* t, uint x, uint y, bool last) {
                calls.push_back("add " + std::to_string(int(t[0])) + (last ? " last" : "") + " " +
                                std::to_string(x) + "x" + std::to_string(y));
                return 1;
            },
            [&](uint count) { calls.push_back("count " + std::to_string(count)); },
            [&](const double* sum, uint n, uint count) {
                calls.push_back("sum " + std::to_string(sum[0]) + " " + std::to_string(sum[1]) + " " +
                                std::to_string(n) + " " + std::to_string(count));
            });
        EXPECT_EQ(r, 1);
        std::vector<std::string> expected = {"add 1 1x1", "add 2 1x1", withAverage ? "add 3 1x1" : "add 3 last 1x1",
                                             "count 4"};
        if (withAverage)
            expected.push_back("sum 2.000000 20.000000 2 4");
        EXPECT_EQ(calls, expected) << withAverage;
    }

    int adds = 0;
    bool countSet = false;
    bool averageSet = false;
    const int r = installDataBlockWith(
        b, [&](const double*, uint, uint, bool) { return ++adds == 2 ? 0 : 1; }, [&](uint) { countSet = true; },
        [&](const double*, uint, uint) { averageSet = true; });
    EXPECT_EQ(r, 0);
    EXPECT_EQ(adds, 2);
    EXPECT_FALSE(countSet);
    EXPECT_FALSE(averageSet);
}

} // namespace
