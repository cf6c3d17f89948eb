#pragma once
// A data file as the open command reads it: its bytes loaded once (mapped
// where the system allows) and checked, so the check and the reader see the
// same bytes and the disk is read once.

#include "datafilecheck.h"
#include "filebytes.h"

#include <QFile>
#include <QString>

class OpenedDataFile
{
public:
    explicit OpenedDataFile(const QString& fileName);
    OpenedDataFile(const OpenedDataFile&) = delete;
    OpenedDataFile& operator=(const OpenedDataFile&) = delete;

    DataFileCheck& check() { return check_; }
    const DataFileCheck& check() const { return check_; }
    // Null for an empty file or one that could not be read.
    const char* data() const { return bytes.data(); }
    qint64 size() const { return bytes.size(); }

private:
    // Declared before the bytes, which unmap through it.
    QFile file;
    FileBytes bytes;
    DataFileCheck check_;
};
