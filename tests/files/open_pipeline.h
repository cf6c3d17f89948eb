/*
 * Turns a data file's bytes into a decoded block or an error, then holds that outcome against a
 * Python reader's. openBytes keeps the search result first and returns early when no block was
 * found, so the error and the block carry meaning only behind a found location. pythonStatusOf
 * folds the two stages into one word in that same order, and expectPythonAgrees compares the words
 * before any value. The helpers write fixed names in the working directory, so calls that share a
 * directory must not overlap.
 */
#pragma once
// A data file's bytes taken the way the open command takes them: find the
// block and its version, read "averageBox" from the INI part alone for
// version 12, decode the block (native) or the whole file (all-binary).

#include "datafilesearch.h"
#include "legacyfile.h"
#include "nativeblock.h"
#include "vdf_builder.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <string>

namespace vdftest {

struct Opened
{
    DataFileLocation location;
    // Stays None when the search itself fails, so None means success only together with
    // location.found().
    DataBlockError error = DataBlockError::None;
    DataBlock block;
};

// The group "TracePlotter" of the INI part, read by the settings class
// from a file that holds the INI part only.
inline int averageBoxOf(const QByteArray& ini)
{
    const QString name = "ini_part.ini";
    QFile::remove(name);
    // A part that cannot be written gives -1, apart from the 0 that a missing key or a value that
    // is no number gives.
    if (!writeFile(name, ini))
        return -1;
    QSettings settings(name, QSettings::IniFormat);
    return settings.value("TracePlotter/averageBox", 0).toInt();
}

inline Opened openBytes(const QByteArray& file)
{
    Opened o;
    o.location = findDataBlock(file);
    if (!o.location.found())
        return o;
    DecodedBlock d;
    // A block from version 12 on is decoded from the byte after its version, so the length shrinks
    // by the same offset. Older files go to their reader whole, from byte 0.
    if (o.location.version >= 12) {
        const int box = averageBoxOf(iniPart(file, o.location));
        const AverageBoxSetting setting = averageBoxFromFile(o.location.version, box);
        d = decodeNativeBlock(file.constData() + o.location.afterVersion, file.size() - o.location.afterVersion,
                              o.location.version, setting.averageFollows);
    } else {
        d = decodeLegacyFile(file.constData(), file.size());
    }
    o.error = d.error;
    o.block = std::move(d.block);
    return o;
}

inline std::string pythonStatusOf(const Opened& o)
{
    switch (o.location.status) {
    case DataSearchStatus::BadFormat: return "bad-format";
    case DataSearchStatus::VersionTooOld: return "too-old";
    case DataSearchStatus::VersionTooNew: return "too-new";
    case DataSearchStatus::ReadError: return "read-error";
    case DataSearchStatus::Found: break;
    }
    // Reached only for a found location; the search's failures have returned above.
    switch (o.error) {
    case DataBlockError::None: return "ok";
    case DataBlockError::Truncated: return "truncated";
    case DataBlockError::TrailingBytes: return "trailing";
    case DataBlockError::TooManyTraces: return "too-many";
    case DataBlockError::EmptyTraces: return "empty";
    case DataBlockError::Oversized: return "oversized";
    case DataBlockError::BadMagic: return "bad-format";
    case DataBlockError::BadAverageSetting: return "bad-string";
    case DataBlockError::VersionTooOld: return "too-old";
    case DataBlockError::VersionTooNew: return "too-new";
    }
    return "?";
}

// The Python reader comes to the same verdict and, for a block read, to the
// same values.
inline void expectPythonAgrees(const QByteArray& file, const Opened& o, const std::string& what)
{
    ASSERT_TRUE(writeFile("py.vdf", file));
    const PyResult py = readWithPython("py.vdf");
    ASSERT_EQ(py.status, pythonStatusOf(o)) << what;
    if (py.status != "ok")
        return;
    const DataBlock& b = o.block;
    EXPECT_EQ(py.fields.at("version"), std::to_string(b.version)) << what;
    EXPECT_EQ(py.fields.at("afterVersion"), std::to_string(o.location.afterVersion)) << what;
    EXPECT_EQ(py.fields.at("frame"), std::to_string(b.frame)) << what;
    // The value travels as hexadecimal bits, so the comparison is exact: no decimal rounding comes
    // between the two readers.
    EXPECT_EQ(std::stoull(py.fields.at("timeRes"), nullptr, 16), bitsOf(b.timeRes)) << what;
    EXPECT_EQ(py.fields.at("acqStart"), std::to_string(b.acqStart)) << what;
    EXPECT_EQ(py.fields.at("yLength"), std::to_string(b.yLength)) << what;
    EXPECT_EQ(py.fields.at("xLength"), std::to_string(b.xLength)) << what;
    // The sizes are asserted before the loops, since a shorter list on the Python side would be
    // indexed past its end.
    ASSERT_EQ(py.traces.size(), b.traces.size()) << what;
    for (std::size_t k = 0; k < b.traces.size(); ++k) {
        ASSERT_EQ(py.traces[k].size(), b.traces[k].size()) << what;
        for (std::size_t i = 0; i < b.traces[k].size(); ++i)
            ASSERT_EQ(py.traces[k][i], bitsOf(b.traces[k][i])) << what << " trace " << k << " value " << i;
    }
    // Version 12 and later expect the number in any case. An older block expects it only if its
    // average is a sum: version 10 with averageIsSum false expects the word none.
    const bool countStored = b.version >= 12 || b.averageIsSum;
    EXPECT_EQ(py.fields.at("count"), countStored ? std::to_string(b.avgCount) : std::string("none")) << what;
    ASSERT_EQ(py.average.has_value(), b.hasAverage) << what;
    if (b.hasAverage) {
        ASSERT_EQ(py.average->size(), b.average.size()) << what;
        for (std::size_t i = 0; i < b.average.size(); ++i)
            ASSERT_EQ((*py.average)[i], bitsOf(b.average[i])) << what << " average value " << i;
    }
    EXPECT_EQ(py.fields.at("averageIsSum"), b.averageIsSum ? "1" : "0") << what;
}

} // namespace vdftest
