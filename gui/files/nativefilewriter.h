#pragma once
// A native data file written whole or not at all. The INI part is staged
// (StagedSettingsFile) and checked; then the INI bytes, the separator and the
// data block go into a temporary file beside the target, which takes the
// target's name only once every byte is on disk. Until then the target
// keeps its old bytes, and a name that is to be new never holds an
// incomplete file.

#include "settingsfile.h"

#include <QString>
#include <QtGlobal>

class NewFile;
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

// What a data file holds: `groups` fill the INI part; the block holds what
// `store` holds, with the frame shown (counted from 1) and the time base
// [us].
struct NativeFileContent {
    IniGroupsWriter groups;
    const TraceStore& store;
    quint32 frame;
    double timeRes;
    quint32 acqStart;
};

NativeFileResult writeNativeFile(const QString& fileName, const IniGroupsWriter& groups, const TraceStore& store,
                                 quint32 frame, double timeRes, quint32 acqStart);

// A file that replaces none: opened and written whole, still without a name,
// which the caller then gives it (NewFile::giveName).
NativeFileResult writeNewNativeFile(NewFile& file, const NativeFileContent& content);
