#include "wholefile.h"

#include <QSaveFile>

bool commitWhole(QSaveFile& file, QString* reason, WholeFileFailure* failure)
{
    WholeFileFailure failed = WholeFileFailure::None;
    if (!file.flush())
        failed = WholeFileFailure::Write;
    else if (!file.commit())
        failed = file.error() == QFileDevice::RenameError ? WholeFileFailure::Replace : WholeFileFailure::Write;
    if (failure)
        *failure = failed;
    if (failed == WholeFileFailure::None)
        return true;
    if (reason)
        *reason = file.errorString();
    // Removes the temporary file, which a failed flush leaves open.
    file.cancelWriting();
    return false;
}

bool writeWholeFile(const QString& target, const QByteArray& bytes, QString* reason, WholeFileFailure* failure)
{
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        if (failure)
            *failure = WholeFileFailure::Create;
    } else if (out.write(bytes) != bytes.size()) {
        if (failure)
            *failure = WholeFileFailure::Write;
    } else {
        return commitWhole(out, reason, failure);
    }
    if (reason)
        *reason = out.errorString();
    out.cancelWriting();
    return false;
}
