// Arbitrary bytes through the whole open path of a data file, as the main
// window and the plot page take it: the search for the block and its
// version, the INI part cut off and read by the settings class from a file
// of its own, every settings group read, the block decoded by the reader of
// its version and installed into a trace store. Whatever the bytes, a file
// is either refused before anything is installed or installed whole.
// Shared by the libFuzzer target and the test that replays the committed
// corpus.
#ifndef FUZZ_OPENPATHFUZZTARGET_H
#define FUZZ_OPENPATHFUZZTARGET_H

#include "datablockinstall.h"
#include "datafilecheck.h"
#include "legacyfile.h"
#include "nativeblock.h"
#include "tracestore.h"

#include <QSettings>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace openpathfuzz {

inline void require(bool condition)
{
    if (!condition)
        std::abort();
}

// The sweep-average box of the main window has twelve items.
inline constexpr int AVERAGE_BOX_ITEMS = 12;

inline void install(const DecodedBlock& decoded)
{
    if (!decoded.ok())
        return;
    const DataBlock& block = decoded.block;
    TraceStore store;
    store.setAvgEnv(0);
    require(installDataBlock(store, block) == 1);
    require(store.stored() == block.traces.size());
    if (store.stored() > 0)
        require(store.yLength() == block.yLength && store.xLength() == block.xLength);
}

inline int fuzzOpenPath(const uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    const DataFileCheck check = checkDataBytes(bytes);
    const DataFileLocation direct = findDataBlock(bytes);

    // The check agrees with the search and keeps the bytes ahead of the
    // separator as the INI part.
    if (check.verdict != DataFileCheck::Verdict::BadIniPart && check.verdict != DataFileCheck::Verdict::IniNotStaged &&
        check.verdict != DataFileCheck::Verdict::ReadError)
        require(check.location.status == direct.status);
    if (!check.accepted()) {
        require(check.ini.isEmpty());
        return 0;
    }
    require(check.location.version >= OLDEST_DATA_VERSION && check.location.version <= NEWEST_DATA_VERSION);
    require(check.location.afterVersion <= qint64(size));

    // Versions 10 and 11 go to the all-binary reader wherever the search
    // found them; behind a separator it refuses them (no magic at byte 0).
    if (check.verdict == DataFileCheck::Verdict::AllBinary) {
        require(check.ini.isEmpty());
        const DecodedBlock decoded = decodeLegacyFile(bytes.constData(), bytes.size());
        if (decoded.ok()) {
            const LegacyAverageChoice average = legacyAverageIndex(decoded.block, AVERAGE_BOX_ITEMS);
            require(!average.ok || (average.index >= 0 && average.index < AVERAGE_BOX_ITEMS));
            if (average.ok)
                install(decoded);
        }
        return 0;
    }

    require(check.verdict == DataFileCheck::Verdict::Native);
    require(check.ini.size() == (check.location.allBinary ? 0 : check.location.iniEnd));
    require(bytes.startsWith(check.ini));
    require(check.iniPart != nullptr);
    const std::unique_ptr<QSettings> settings = check.iniPart->settings();
    for (const QString& group : {QStringLiteral("Header"), QStringLiteral("MainWin"), QStringLiteral("ExportOptions"),
                                 QStringLiteral("TracePlotter"), QStringLiteral("GraphDialog")}) {
        settings->beginGroup(group);
        for (const QString& key : settings->childKeys()) {
            const QVariant value = settings->value(key);
            value.toDouble();
            value.toString();
            value.toByteArray();
        }
        settings->endGroup();
    }
    const int box = settings->value(QStringLiteral("TracePlotter/averageBox"), 0).toInt();
    const AverageBoxSetting average = averageBoxFromFile(check.location.version, box);
    const qint64 at = check.location.afterVersion;
    install(decodeNativeBlock(bytes.constData() + at, bytes.size() - at, check.location.version,
                              average.averageFollows));
    return 0;
}

} // namespace openpathfuzz

#endif
