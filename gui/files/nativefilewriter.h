#pragma once
// A native data file written whole or not at all. The INI part is staged
// beside the target (StagedSettingsFile) and checked there; then the INI
// bytes, the separator and the data block replace the target in one commit.
// Until that commit the target keeps its old bytes.

#include "settingsfile.h"

#include <QString>
#include <QtGlobal>

class TraceStore;

struct NativeFileResult
{
    enum class Failure {
        None,
        Open,  // no file could be created beside the target
        Write, // the INI part or the block could not be written or committed
    };
    Failure failure = Failure::None;
    QString errorText; // the file system's reason, or what failed when none is known
    bool ok() const { return failure == Failure::None; }
};

// `groups` fills the INI part; the block holds what `store` holds, with the
// frame shown (counted from 1) and the time base [us].
NativeFileResult writeNativeFile(const QString& fileName, const IniGroupsWriter& groups, const TraceStore& store,
                                 quint32 frame, double timeRes, quint32 acqStart);
