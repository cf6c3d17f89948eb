#include "wholefile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

QString writeRefusal(QFileDevice& file)
{
    // Buffered bytes left by a short flush go out again; after a short write
    // that passed the buffer by, one byte more is asked of the disk.
    if (file.flush() && file.error() == QFileDevice::NoError && file.write("\n", 1) == 1)
        file.flush();
    return file.errorString();
}

QString openRefusal(const QFileDevice& file, const QString& target)
{
    const QByteArray path = QFile::encodeName(target);
    // As the effective user, who opens the file: a process acting as another
    // user for a while gets that user's answer.
    if (QFileInfo::exists(target) && faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) != 0)
        return qt_error_string(errno);
    return file.errorString();
}

bool commitWhole(QSaveFile& file, QString* reason, WholeFileFailure* failure)
{
    WholeFileFailure failed = WholeFileFailure::None;
    QString why;
    // A write refused earlier (a writer that does not check each write, on
    // a full disk) fails the commit here: the commit's close would clear
    // the file's error text when its own last flush succeeds.
    if (file.error() != QFileDevice::NoError || !file.flush()) {
        failed = WholeFileFailure::Write;
        why = writeRefusal(file);
    } else if (!file.commit()) {
        failed = file.error() == QFileDevice::RenameError ? WholeFileFailure::Replace : WholeFileFailure::Write;
        why = file.errorString();
    }
    if (failure)
        *failure = failed;
    if (failed == WholeFileFailure::None)
        return true;
    if (reason)
        *reason = why;
    // A file still open (its bytes did not all go out) is marked failed, so
    // no later commit puts it in the target's place; its temporary file goes
    // when `file` is destroyed. A failed commit has removed it already.
    file.cancelWriting();
    return false;
}

bool writeWholeFile(const QString& target, const QByteArray& bytes, QString* reason, WholeFileFailure* failure)
{
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        if (failure)
            *failure = WholeFileFailure::Create;
        if (reason)
            *reason = openRefusal(out, target);
        return false;
    }
    if (out.write(bytes) != bytes.size()) {
        if (failure)
            *failure = WholeFileFailure::Write;
        if (reason)
            *reason = writeRefusal(out);
        out.cancelWriting();
        return false;
    }
    return commitWhole(out, reason, failure);
}
