#include "newfile.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a file made by open(2) gets: read and write for everybody, less the
// process's umask. The system tells the umask in the process's status; the
// usual one stands in where it does not.
mode_t newFileMode()
{
    mode_t umask = 022;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint read = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    umask = mode_t(read);
            }
    return 0666 & ~umask;
}

// A file with a name moved to another in one step, refused for a taken
// name (an existing file, or a link that leads nowhere).
int moveWithoutReplacing(const QByteArray& from, const QByteArray& to)
{
    if (renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // Some file systems (network ones among them) know no such rename; a
    // hard link is refused for a taken name as well.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;
    if (link(from.constData(), to.constData()) != 0)
        return errno;
    unlink(from.constData());
    return 0;
}

} // namespace

NewFile::NewFile(const QString& dir) : dir(dir), file(dir + QStringLiteral("/.veltor-new-XXXXXX")) { }

bool NewFile::open()
{
    if (!file.open())
        return false;
    // A temporary file is its owner's alone; a data file is not. The
    // program never changes its umask.
    static const mode_t mode = newFileMode();
    fchmod(file.handle(), mode);
    return true;
}

int NewFile::giveName(const QString& name)
{
    const QByteArray target = QFile::encodeName(name);
    int refused = 0;
    struct stat info { };
    // A file without a name has no link yet: its first link is its name.
    // Asking Qt for its name would give it a temporary one first.
    if (fstat(file.handle(), &info) == 0 && info.st_nlink == 0) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(file.handle());
        if (linkat(AT_FDCWD, self.constData(), AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) != 0)
            refused = errno;
    } else {
        refused = moveWithoutReplacing(QFile::encodeName(file.fileName()), target);
    }
    // The file is no longer the temporary one.
    if (refused == 0)
        file.setAutoRemove(false);
    return refused;
}
