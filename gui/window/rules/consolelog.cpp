/*
 * Decides how a shown log catches up with its file, and appends the program's own errors to that
 * file. The size comparison alone cannot tell a grown log from a longer replacement, so a Follow
 * result still needs the byte check at the join before the gain is appended.
 */
#include "consolelog.h"

#include <QFile>

#include <cstdio>
#include <cstring>

namespace consolelog {

Update update(qint64 fileSize, qint64 shownSize)
{
    // The negative test matters for an empty file while no log is shown: sizes 0 and -1 would
    // otherwise count as growth.
    if (shownSize < 0 || fileSize < shownSize)
        return Update::Reload;
    if (fileSize == shownSize)
        return Update::Keep;
    return Update::Follow;
}

bool continuesShownLog(const QByteArray& read, const QByteArray& tail)
{
    // An empty tail matches whatever was read, so a log shown at 0 bytes can grow.
    return read.size() >= tail.size() && read.startsWith(tail);
}

QString text(const QByteArray& bytes)
{
    // The length is passed on explicitly, so the bytes need no terminating zero.
    const void* zero = std::memchr(bytes.constData(), 0, static_cast<size_t>(bytes.size()));
    const int length = zero ? static_cast<int>(static_cast<const char*>(zero) - bytes.constData()) : bytes.size();
    return QString::fromLocal8Bit(bytes.constData(), length);
}

void logProgramError(const QString& logFileName, const char* sourceFile, int line, const QString& text)
{
    const char* slash = std::strrchr(sourceFile, '/');
    const QByteArray entry = QStringLiteral("[ERROR:   %1:%2] %3\n")
                                 .arg(QString::fromLocal8Bit(slash ? slash + 1 : sourceFile))
                                 .arg(line)
                                 .arg(text)
                                 .toLocal8Bit();
    if (!logFileName.isEmpty()) {
        // Appended like the controller's own lines; a log that cannot be
        // opened leaves the echo.
        QFile log(logFileName);
        if (log.open(QIODevice::WriteOnly | QIODevice::Append))
            log.write(entry);
    }
    // The echo does not depend on the file, so a missing log still leaves the message visible.
    std::fputs(entry.constData(), stderr);
}

} // namespace consolelog
