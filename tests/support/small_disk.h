#pragma once
// A disk that fills part of the way through a write, as a real one does: a
// child process of the test gets a small tmpfs over a folder, in a mount
// namespace of its own so that nobody else sees it, and fills it until only
// the room asked for is left. Writes there are refused with ENOSPC once that
// room is used up, whatever the file, unlike a file-size limit. The child
// makes the old files, fills the disk, writes and checks; it returns 0 when
// every check holds, else bits of what failed.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

class SmallDisk {
public:
    // What the child returns when no tmpfs could be mounted.
    static constexpr int kNotMounted = 125;
    static constexpr const char* kFiller = ".filler";

    explicit SmallDisk(const QString& folder) : path(QFile::encodeName(QDir(folder).absolutePath())) {}

    // Bytes the disk still takes.
    qint64 room() const
    {
        struct statvfs disk{};
        if (statvfs(path.constData(), &disk) != 0)
            return -1;
        return qint64(disk.f_bavail) * qint64(disk.f_bsize);
    }

    // Fills the disk with a file of its own (kFiller) until it takes nothing
    // more, then gives back `bytes` (a whole number of pages). False when
    // the room left is not exactly that.
    bool leaveRoom(qint64 bytes)
    {
        const QByteArray filler = path + '/' + kFiller;
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0)
            return false;
        const QByteArray page(4096, '\0');
        qint64 size = 0;
        for (;;) {
            const ssize_t n = ::write(fd, page.constData(), size_t(page.size()));
            if (n <= 0)
                break;
            size += n;
        }
        const bool given = ::ftruncate(fd, off_t(size - bytes)) == 0;
        ::close(fd);
        return given && room() == bytes;
    }

    // Runs `body` in a child process with the small disk mounted over
    // `folder` (made when missing) as its working directory; the disk and
    // all on it go with the child. Returns the child's code, kNotMounted
    // when the system lets no tmpfs be mounted here, -1 when the child did
    // not end normally.
    static int inChild(const QString& folder, const std::function<int(SmallDisk&)>& body)
    {
        QDir().mkpath(folder);
        const pid_t pid = fork();
        if (pid == 0) {
            SmallDisk disk(folder);
            if (!unshareMounts() || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("tmpfs", disk.path.constData(), "tmpfs", 0, "size=1m") != 0 || chdir(disk.path.constData()) != 0)
                _exit(kNotMounted);
            _exit(body(disk));
        }
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }

private:
    // Root unshares the mounts alone; another user needs a user namespace
    // too, which the single-threaded child may make. The user and group are
    // mapped into it as themselves: unmapped, they have no id there, and
    // every file made on the disk is refused (EOVERFLOW) for want of an
    // owner. The kernel takes a group map from an ordinary user only once
    // setgroups is denied.
    static bool unshareMounts()
    {
        if (unshare(CLONE_NEWNS) == 0)
            return true;
        if (errno != EPERM)
            return false;
        const QByteArray user = QByteArray::number(geteuid());
        const QByteArray group = QByteArray::number(getegid());
        return unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 && writeProcSelf("setgroups", "deny") &&
               writeProcSelf("uid_map", user + ' ' + user + " 1") &&
               writeProcSelf("gid_map", group + ' ' + group + " 1");
    }

    static bool writeProcSelf(const char* name, const QByteArray& text)
    {
        const int fd = ::open((QByteArray("/proc/self/") + name).constData(), O_WRONLY);
        if (fd < 0)
            return false;
        const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
        return ::close(fd) == 0 && written;
    }

    QByteArray path;
};

// The file system's reason for a write a full disk refuses, as the program's
// messages quote it.
inline QString noSpaceReason()
{
    return QString::fromLocal8Bit(std::strerror(ENOSPC));
}
