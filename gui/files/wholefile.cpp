#include "wholefile.h"

#include <QSaveFile>

bool writeWholeFile(const QString& target, const QByteArray& bytes, QString* reason, WholeFileFailure* failure)
{
    QSaveFile out(target);
    WholeFileFailure failed = WholeFileFailure::None;
    if (!out.open(QIODevice::WriteOnly))
        failed = WholeFileFailure::Create;
    // Written out before the commit: the commit renames the temporary file
    // even when its last buffered bytes found the disk full.
    else if (out.write(bytes) != bytes.size() || !out.flush())
        failed = WholeFileFailure::Write;
    else if (!out.commit())
        failed = out.error() == QFileDevice::RenameError ? WholeFileFailure::Replace : WholeFileFailure::Write;
    if (failure)
        *failure = failed;
    if (failed == WholeFileFailure::None)
        return true;
    if (reason)
        *reason = out.errorString();
    out.cancelWriting();
    return false;
}
