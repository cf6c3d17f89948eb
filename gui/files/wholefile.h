#pragma once
// A file written whole or not at all: the bytes go into a temporary file
// beside the target, which replaces the target only once every byte is on
// disk. Whatever fails, the old file stays as it was.

#include <QByteArray>
#include <QString>

class QSaveFile;

// What stopped a write: the folder (or the target) refused the temporary
// file, the bytes could not all be written out (a full disk), or the folder
// refused the temporary file's rename over the target.
enum class WholeFileFailure { None, Create, Write, Replace };

// False with the file system's reason in `reason` and what failed in
// `failure`.
bool writeWholeFile(const QString& target, const QByteArray& bytes, QString* reason,
                    WholeFileFailure* failure = nullptr);

// Commits `file` once every byte written to it is out. Qt's commit renames
// the temporary file even when writing out the last bytes it still buffers
// fails (a full disk), which would put a truncated file in the target's
// place. False with the reason (and what failed, Write or Replace); the
// target keeps its old bytes.
bool commitWhole(QSaveFile& file, QString* reason, WholeFileFailure* failure = nullptr);
