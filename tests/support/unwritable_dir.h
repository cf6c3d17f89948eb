#pragma once
// A directory in which nothing can be created, renamed or removed while the
// guard lives. Root passes every permission check, so under root the process
// also runs as an unprivileged user for that time (effective user only: the
// real one stays root, so the guard can take root back).

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>

class UnwritableDir {
public:
    explicit UnwritableDir(const QString& dirPath) : path(QDir(dirPath).absolutePath())
    {
        const QByteArray native = QFile::encodeName(path);
        chmod(native.constData(), 0555);
        if (geteuid() == 0) {
            // The unprivileged user must still reach the directory.
            const QByteArray parent = QFile::encodeName(QDir(path + QStringLiteral("/..")).absolutePath());
            struct stat info { };
            if (stat(parent.constData(), &info) == 0) {
                parentMode = info.st_mode & 07777;
                chmod(parent.constData(), parentMode | 0055);
                parentPath = parent;
            }
            dropped = seteuid(kNobody) == 0;
        }
        QFile probe(path + QStringLiteral("/probe"));
        writable = probe.open(QIODevice::WriteOnly);
        if (writable)
            probe.remove();
    }

    ~UnwritableDir()
    {
        if (dropped && seteuid(0) != 0)
            ADD_FAILURE() << "cannot take the root user back";
        if (!parentPath.isEmpty())
            chmod(parentPath.constData(), parentMode);
        chmod(QFile::encodeName(path).constData(), 0755);
    }

    UnwritableDir(const UnwritableDir&) = delete;
    UnwritableDir& operator=(const UnwritableDir&) = delete;

    // False when the guard could not take the write permission away; a test
    // that needs it stops there.
    bool holds() const { return !writable; }

private:
    static constexpr uid_t kNobody = 65534;
    QString path;
    QByteArray parentPath;
    mode_t parentMode = 0;
    bool dropped = false;
    bool writable = true;
};
