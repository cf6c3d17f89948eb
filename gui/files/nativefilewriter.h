#pragma once
// A native data file written whole or not at all. The INI part goes through
// the settings class into a temporary file beside the target and is checked
// there; then the INI bytes, the separator and the data block replace the
// target in one commit. Until that commit the target keeps its old bytes.

#include <QString>
#include <QtGlobal>

#include <functional>

class QSettings;
class TraceStore;

// Writes settings groups into the INI part of one file.
using IniGroupsWriter = std::function<void(QSettings& settings)>;

struct NativeFileResult
{
    enum class Failure {
        None,
        Open,  // no file could be created beside the target
        Write, // the INI part or the block could not be written or committed
    };
    Failure failure = Failure::None;
    QString errorText; // the file's or the settings class's reason
    bool ok() const { return failure == Failure::None; }
};

// `groups` fills the INI part; the block holds what `store` holds, with the
// frame shown (counted from 1) and the time base [us].
NativeFileResult writeNativeFile(const QString& fileName, const IniGroupsWriter& groups, const TraceStore& store,
                                 quint32 frame, double timeRes, quint32 acqStart);
