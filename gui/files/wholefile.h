#pragma once
// A file written whole or not at all: the bytes go into a temporary file
// beside the target, which replaces the target only once every byte is on
// disk. Whatever fails, the old file stays as it was.

#include <QByteArray>
#include <QString>

class QFileDevice;
class QSaveFile;

// What stopped a write: the folder (or the target) refused the temporary
// file, the bytes could not all be written out (a full disk), or the folder
// refused the temporary file's rename over the target.
enum class WholeFileFailure { None, Create, Write, Replace };

// False with the file system's reason in `reason` and what failed in
// `failure`.
bool writeWholeFile(const QString& target, const QByteArray& bytes, QString* reason,
                    WholeFileFailure* failure = nullptr);

// Why the file system refused bytes written to `file`, once a write or a
// flush of it failed or came up short. Qt keeps no reason for a short write
// (the disk took part of the bytes); writing out what is still buffered, or
// one byte more, meets the refusal itself and gives it. Only for a file that
// is then given up: the byte goes into it.
QString writeRefusal(QFileDevice& file);

// Why `file`, meant to replace or make `target`, could not be opened for
// writing, in the system's words. The atomic save's own text for a target it
// may not write ("Existing file ... is not writable") becomes the system's
// reason for that file.
QString openRefusal(const QFileDevice& file, const QString& target);

// Commits `file` once every byte written to it is out. Qt's commit renames
// the temporary file even when writing out the last bytes it still buffers
// fails (a full disk), which would put a truncated file in the target's
// place. False with the reason (and what failed, Write or Replace); the
// target keeps its old bytes. A write that failed before the commit fails
// it with that write's reason.
bool commitWhole(QSaveFile& file, QString* reason, WholeFileFailure* failure = nullptr);
