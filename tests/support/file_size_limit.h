#pragma once
// A full disk while the guard lives: no file of this process may grow past
// `limit` bytes, and a write beyond it fails (EFBIG) instead of ending the
// process. Only the soft limit is lowered, so the guard can raise it back
// without privileges; root is held to it like any user.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <sys/resource.h>

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        if (getrlimit(RLIMIT_FSIZE, &saved) != 0)
            return;
        rlimit bound = saved;
        bound.rlim_cur = limit;
        held = setrlimit(RLIMIT_FSIZE, &bound) == 0;
    }

    ~FileSizeLimit()
    {
        if (held)
            setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
    }

    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // False when the limit could not be set; a test that needs it stops there.
    bool holds() const { return held; }

private:
    rlimit saved{};
    void (*oldHandler)(int) = SIG_DFL;
    bool held = false;
};

// The file system's reason for a write the limit refuses, as the program's
// messages quote it.
inline QString fullDiskReason()
{
    return QString::fromLocal8Bit(std::strerror(EFBIG));
}

// Writes `name` through `write` on a disk that is full at the output's last
// byte: the same output, written first as "probe.<suffix>" and removed, gives
// the size. Returns what `write` reported; a probe that fails or a limit that
// cannot be set fails the test and reports the write as done.
inline bool writeWithTheLastByteMissing(const QString& name, const std::function<bool(const QString&)>& write)
{
    const QString probe = QStringLiteral("probe.") + QFileInfo(name).suffix();
    if (!write(probe)) {
        ADD_FAILURE() << "the output failed before the disk was full";
        return true;
    }
    const qint64 whole = QFileInfo(probe).size();
    QFile::remove(probe);
    FileSizeLimit fullDisk(whole - 1);
    if (!fullDisk.holds()) {
        ADD_FAILURE() << "the file size limit could not be set";
        return true;
    }
    return write(name);
}
