#pragma once
// What the open command learns of a data file before anything on screen or
// on the unit changes: where its block starts, which format version it has
// and, for a native file, its INI part as the settings class reads it. The
// block itself is checked whole by the plot page's readers, which refuse it
// before they change anything.

#include "datafilesearch.h"
#include "inipartfile.h"

#include <QByteArray>
#include <QString>

#include <memory>

struct DataFileCheck
{
    enum class Verdict {
        Native,     // version 12 or 13; the INI part may be empty (DATA_MAGIC at byte 0)
        AllBinary,  // version 10 or 11, read whole by the legacy reader
        CannotOpen, // the file cannot be opened for reading
        BadFormat,  // neither DATA_MAGIC at byte 0 nor the block sequence
        TooOld,     // version up to 9, a version word cut off by the end included
        TooNew,     // version from 14
        ReadError,  // the file reported an error while it was read or closed
        BadIniPart, // the settings class cannot read the INI part
        IniNotStaged, // no temporary file could take the INI part
    };
    Verdict verdict = Verdict::BadFormat;
    DataFileLocation location;
    QByteArray ini;    // native files: every byte before the separator
    // The INI part staged for the settings class, for the callers to read
    // instead of staging it again: a native file's (empty when DATA_MAGIC is
    // at byte 0) and an all-binary file's empty one. Null when no temporary
    // file took an empty part, with the reason in errorText: the verdict
    // stands, since the block alone decides it.
    std::shared_ptr<const IniPartFile> iniPart;
    QString errorText; // the file's or the settings class's reason

    bool accepted() const { return verdict == Verdict::Native || verdict == Verdict::AllBinary; }
};

// Reads the file up to its version word and, for a native file, its INI
// part, which the settings class must read without error.
DataFileCheck checkDataFile(const QString& fileName);
// The same over bytes in memory.
DataFileCheck checkDataBytes(const char* data, qint64 size);
DataFileCheck checkDataBytes(const QByteArray& bytes);

// The message box text for a refused file, as the open command shows it.
QString dataFileMessage(const DataFileCheck& check, const QString& fileName);
// The text for a native file whose INI part found no temporary file.
QString iniNotStagedMessage(const QString& fileName, const QString& reason);
