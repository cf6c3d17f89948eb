#include "wholefile.h"

#include <QSaveFile>

bool writeWholeFile(const QString& target, const QByteArray& bytes, QString* reason)
{
    QSaveFile out(target);
    if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit())
        return true;
    if (reason)
        *reason = out.errorString();
    out.cancelWriting();
    return false;
}
