#pragma once
// A data file's bytes for the readers: mapped into memory where the system
// allows (files larger than a byte array can hold among them), otherwise
// read whole.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class QFile;

class FileBytes
{
public:
    FileBytes() = default;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    // Unmaps; `file` given to load must still exist.
    ~FileBytes();

    // The bytes of `file`, which is open for reading. False when they
    // cannot be had, with the file's error text in errorText().
    bool load(QFile& file);

    // Null for an empty file.
    const char* data() const { return data_; }
    qint64 size() const { return size_; }
    QString errorText() const { return errorText_; }

private:
    QFile* mappedFile_ = nullptr;
    uchar* map_ = nullptr;
    QByteArray copy_;
    const char* data_ = nullptr;
    qint64 size_ = 0;
    QString errorText_;
};
