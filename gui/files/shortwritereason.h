#pragma once
// Why the system took fewer bytes than were written to a file, asked without
// writing anything more: a file at the process's size limit, or a disk with
// next to no room left. Asking the disk for more bytes would fill it, for a
// moment, for every other program too.

#include <QString>
#include <QtGlobal>

// The system's text for the cause (EFBIG or ENOSPC), empty when neither
// holds for the file at `path`, now `size` bytes long.
QString shortWriteReason(const QString& path, qint64 size);
