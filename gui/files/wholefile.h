#pragma once
// A file written whole or not at all: the bytes go into a temporary file
// beside the target, which replaces the target only once every byte is on
// disk. Whatever fails, the old file stays as it was.

#include <QByteArray>
#include <QString>

// False with the file system's reason in `reason`.
bool writeWholeFile(const QString& target, const QByteArray& bytes, QString* reason);
