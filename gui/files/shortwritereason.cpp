#include "shortwritereason.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Less room than this counts as none: a file system keeps some blocks for
// its own records, and a write refused on a full disk leaves them.
constexpr qint64 kNoRoom = 64 * 1024;

bool atSizeLimit(qint64 size)
{
    rlimit limit{};
    return getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size >= qint64(limit.rlim_cur);
}

bool diskFull(const QString& path)
{
    struct statvfs disk { };
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    if (statvfs(folder.constData(), &disk) != 0)
        return false;
    // Root may write into the blocks the file system keeps from other users.
    const quint64 blocks = geteuid() == 0 ? disk.f_bfree : disk.f_bavail;
    return qint64(blocks * disk.f_frsize) < kNoRoom;
}

} // namespace

QString shortWriteReason(const QString& path, qint64 size)
{
    if (atSizeLimit(size))
        return qt_error_string(EFBIG);
    if (diskFull(path))
        return qt_error_string(ENOSPC);
    return QString();
}
