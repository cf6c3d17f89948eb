// The open command's search for the block and its version, over bytes and
// over a device read in pieces.
#include "datafilesearch.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Builds small files around this 4-byte mark and checks where the search finds the block and what
// version it reads. A file either starts with the mark or has an INI part followed by the
// separator and the mark; the version word comes next in both. Most checks run over the bytes and
// over a device, which must give the same answer.
const QByteArray magic = QByteArray::fromHex("acdcb070");
// 10 bytes of separator and 4 of magic, 14 in all, so the byte after the version word lies 18 past
// the end of the INI part. It is built from magic, which therefore has to be defined above it.
const QByteArray sequence = QByteArray("\r\n[DATA]\r\n") + magic;

// The number as 4 bytes, highest first: 13 becomes "0000000d" and then 00 00 00 0d. Without the
// padding a short number would give fewer than 4 bytes.
QByteArray word(quint32 v)
{
    return QByteArray::fromHex(QByteArray::number(v, 16).rightJustified(8, '0'));
}

DataFileLocation searchDevice(const QByteArray& bytes)
{
    QBuffer buffer;
    // The data has to be set before opening, because QBuffer ignores setData while it is open.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return findDataBlock(buffer);
}

// For a BadFormat row only the status is compared, so its other values are placeholders. Where the
// version word is cut off, version is 0 and afterVersion still counts the whole word: a file of
// just the 4 magic bytes expects 8.
struct Case
{
    const char* name;
    QByteArray file;
    DataSearchStatus status;
    quint32 version;
    bool allBinary;
    qint64 iniEnd;
    qint64 afterVersion;
};

void expectLocation(const DataFileLocation& loc, const Case& c, const char* how)
{
    EXPECT_EQ(loc.status, c.status) << c.name << how;
    if (c.status == DataSearchStatus::BadFormat)
        return;
    EXPECT_EQ(loc.version, c.version) << c.name << how;
    EXPECT_EQ(loc.allBinary, c.allBinary) << c.name << how;
    EXPECT_EQ(loc.iniEnd, c.iniEnd) << c.name << how;
    EXPECT_EQ(loc.afterVersion, c.afterVersion) << c.name << how;
}

// Pieces meet at 65536 bytes in the straddling rows. With 65529 bytes in front the sequence is
// split 7 and 7; with 65520 it ends at 65534 and the version word is split 2 and 2. In
// partial_then_full the search must start over after 13 matching bytes, so iniEnd is 13 and
// afterVersion 13 + 18 = 31.
TEST(DataFileSearch, BlockAndVersionAsTheOpenCommandFindsThem)
{
    const QByteArray ini = "[Header]\ndate=2024\n";
    const qint64 i = ini.size();
    const QByteArray bigIni(70000, 'k'); // the sequence lies past the first piece a device read delivers
    const Case cases[] = {
        {"empty", {}, DataSearchStatus::BadFormat, 0, false, 0, 0},
        {"three_bytes", QByteArray::fromHex("acdcb0"), DataSearchStatus::BadFormat, 0, false, 0, 0},
        {"magic_only", magic, DataSearchStatus::VersionTooOld, 0, true, 0, 8},
        {"magic_and_half_a_version", magic + QByteArray::fromHex("0000"), DataSearchStatus::VersionTooOld, 0, true,
         0, 8},
        {"version_10", magic + word(10), DataSearchStatus::Found, 10, true, 0, 8},
        {"version_11", magic + word(11) + "rest", DataSearchStatus::Found, 11, true, 0, 8},
        {"all_binary_version_12", magic + word(12), DataSearchStatus::Found, 12, true, 0, 8},
        {"all_binary_version_13", magic + word(13) + "x", DataSearchStatus::Found, 13, true, 0, 8},
        {"all_binary_version_9", magic + word(9), DataSearchStatus::VersionTooOld, 9, true, 0, 8},
        {"all_binary_version_14", magic + word(14), DataSearchStatus::VersionTooNew, 14, true, 0, 8},
        {"native_13", ini + sequence + word(13) + "block", DataSearchStatus::Found, 13, false, i, i + 18},
        {"native_12", ini + sequence + word(12), DataSearchStatus::Found, 12, false, i, i + 18},
        {"native_ends_after_sequence", ini + sequence, DataSearchStatus::VersionTooOld, 0, false, i, i + 18},
        {"native_version_0xffffffff", ini + sequence + word(0xFFFFFFFF), DataSearchStatus::VersionTooNew,
         0xFFFFFFFF, false, i, i + 18},
        {"native_version_10", ini + sequence + word(10), DataSearchStatus::Found, 10, false, i, i + 18},
        {"sequence_at_byte_0", sequence + word(13), DataSearchStatus::Found, 13, false, 0, 18},
        {"magic_not_at_start", "x" + magic + word(13), DataSearchStatus::BadFormat, 0, false, 0, 0},
        {"separator_without_magic", ini + "\r\n[DATA]\r\n" + word(13), DataSearchStatus::BadFormat, 0, false, 0, 0},
        {"first_sequence_wins", ini + sequence + word(12) + sequence + word(13), DataSearchStatus::Found, 12, false, i,
         i + 18},
        {"partial_then_full", "\r\n[DATA]\r\n" + magic.left(3) + sequence + word(13), DataSearchStatus::Found, 13,
         false, 13, 31},
        {"beyond_the_first_piece", bigIni + sequence + word(13), DataSearchStatus::Found, 13, false, 70000, 70018},
        {"straddling_the_first_piece", QByteArray(65536 - 7, 'k') + sequence + word(12), DataSearchStatus::Found, 12,
         false, 65529, 65547},
        {"version_straddling_the_first_piece", QByteArray(65536 - 16, 'k') + sequence + word(13),
         DataSearchStatus::Found, 13, false, 65520, 65538},
    };
    for (const Case& c : cases) {
        expectLocation(findDataBlock(c.file), c, " (bytes)");
        expectLocation(searchDevice(c.file), c, " (device)");
    }
}

// A sequence cut at every point of its 14 bytes by the end of the file.
TEST(DataFileSearch, SequenceCutByTheEndIsNoBlock)
{
    for (int keep = 0; keep < sequence.size(); ++keep) {
        const QByteArray file = "[TracePlotter]\n" + sequence.left(keep);
        EXPECT_EQ(findDataBlock(file).status, DataSearchStatus::BadFormat) << keep;
        EXPECT_EQ(searchDevice(file).status, DataSearchStatus::BadFormat) << keep;
    }
}

TEST(DataFileSearch, DeviceCountsFromWhereItStands)
{
    QBuffer buffer;
    buffer.setData("skip" + QByteArray("ini\n") + sequence + word(13));
    buffer.open(QIODevice::ReadOnly);
    // Offsets are relative to the position at the call: the 4 bytes of "ini" and its line break
    // give iniEnd 4 and afterVersion 4 + 18 = 22, where counting from the start of the buffer
    // would give 8 and 26.
    buffer.seek(4);
    const DataFileLocation loc = findDataBlock(buffer);
    ASSERT_TRUE(loc.found());
    EXPECT_EQ(loc.iniEnd, 4);
    EXPECT_EQ(loc.afterVersion, 22);
}

// Delivers `good` bytes, then fails.
class BrokenDevice : public QIODevice
{
public:
    // good may not exceed the number of bytes given, since readData copies up to that limit
    // without looking at the size of the array.
    BrokenDevice(QByteArray bytes, qint64 good) : bytes_(std::move(bytes)), good_(good) { open(ReadOnly); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 max) override
    {
        // -1 tells QIODevice of an error, unlike a short read. The bytes before the limit are
        // handed out first, so the failure comes only with a later call.
        if (at_ >= good_)
            return -1;
        const qint64 n = std::min(max, good_ - at_);
        std::memcpy(data, bytes_.constData() + at_, size_t(n));
        at_ += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray bytes_;
    qint64 good_;
    qint64 at_ = 0;
};

// The file has 1000 + 14 + 4 = 1018 bytes. One device fails at 500, before the sequence, the other
// at 1016, halfway through the version word. A file that merely ended there would be BadFormat or
// VersionTooOld, so a failed read must not be taken for the end.
TEST(DataFileSearch, DeviceThatFailsIsAReadError)
{
    const QByteArray file = QByteArray(1000, 'k') + sequence + word(13);
    BrokenDevice beforeTheSequence(file, 500);
    EXPECT_EQ(findDataBlock(beforeTheSequence).status, DataSearchStatus::ReadError);
    BrokenDevice inTheVersion(file, file.size() - 2);
    EXPECT_EQ(findDataBlock(inTheVersion).status, DataSearchStatus::ReadError);
}

TEST(DataFileSearch, IniPartIsEverythingBeforeTheSeparatorOnly)
{
    const QByteArray ini = "[TracePlotter]\naverageBox=17\n";
    const QByteArray file = ini + sequence + word(12) + "\n[TracePlotter]\naverageBox=3\n";
    const DataFileLocation loc = findDataBlock(file);
    ASSERT_TRUE(loc.found());
    EXPECT_EQ(iniPart(file, loc), ini);

    // An all-binary file has no INI part, so settings text after its version word belongs to the
    // block and must not be returned.
    const QByteArray allBinary = magic + word(13) + "[TracePlotter]\naverageBox=17\n";
    EXPECT_TRUE(iniPart(allBinary, findDataBlock(allBinary)).isEmpty());
    // The search reports where the INI part ends even for version 14, but iniPart gives nothing
    // out unless the block was found with a readable version.
    const QByteArray tooNew = ini + sequence + word(14);
    EXPECT_TRUE(iniPart(tooNew, findDataBlock(tooNew)).isEmpty());
}

} // namespace
