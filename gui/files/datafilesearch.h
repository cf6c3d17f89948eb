#pragma once
// Finds a data file's block and format version the way the open command
// does: an all-binary file (versions 10 and 11) starts with DATA_MAGIC; a
// native file holds its INI part and then the first occurrence of the
// separator line followed by DATA_MAGIC (the 14 bytes
// 0D 0A 5B 44 41 54 41 5D 0D 0A AC DC B0 70). The version word follows.
// Positions are 64-bit byte offsets from the start of what is searched.

#include <QByteArray>
#include <QtGlobal>

class QIODevice;

enum class DataSearchStatus {
    Found,         // a version from 10 to 13
    BadFormat,     // neither the magic at the start nor the block sequence
    VersionTooOld, // below 10, including a version word cut off by the end (reads as 0)
    VersionTooNew, // above 13
    ReadError,     // the device failed to deliver its bytes
};

struct DataFileLocation
{
    DataSearchStatus status = DataSearchStatus::BadFormat;
    quint32 version = 0;
    // DATA_MAGIC at byte 0: versions 10 and 11 are read whole from there;
    // versions 12 and 13 are read from afterVersion (8) like a native block.
    bool allBinary = false;
    // Where the INI part ends: the first byte of the separator, 0 for an
    // all-binary file.
    qint64 iniEnd = 0;
    // The first byte after the version word (the frame field).
    qint64 afterVersion = 0;

    bool found() const { return status == DataSearchStatus::Found; }
};

inline constexpr int DATA_SEQUENCE_SIZE = 14;
inline constexpr quint32 OLDEST_DATA_VERSION = 10;
inline constexpr quint32 NEWEST_DATA_VERSION = 13;

DataFileLocation findDataBlock(const char* data, qint64 size);
DataFileLocation findDataBlock(const QByteArray& file);
// Reads the device from its current position until the version word is
// known or the device ends; positions count from that starting position.
DataFileLocation findDataBlock(QIODevice& device);

// The bytes of the INI part alone: everything before the separator, nothing
// of the block (whose doubles could otherwise read as settings lines); empty
// for an all-binary file or when no block was found.
QByteArray iniPart(const QByteArray& file, const DataFileLocation& location);
