#pragma once
// A directory in which nothing can be created, renamed or removed while the
// guard lives. Root passes every permission check, so under root the process
// also runs as an unprivileged user for that time (UnprivilegedUser).

#include "unprivileged_user.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <memory>
#include <sys/stat.h>

class UnwritableDir {
public:
    explicit UnwritableDir(const QString& dirPath) : path(QDir(dirPath).absolutePath())
    {
        chmod(QFile::encodeName(path).constData(), 0555);
        user = std::make_unique<UnprivilegedUser>(path);
        QFile probe(path + QStringLiteral("/probe"));
        writable = probe.open(QIODevice::WriteOnly);
        if (writable)
            probe.remove();
    }

    ~UnwritableDir()
    {
        user.reset();
        chmod(QFile::encodeName(path).constData(), 0755);
    }

    UnwritableDir(const UnwritableDir&) = delete;
    UnwritableDir& operator=(const UnwritableDir&) = delete;

    // False when the guard could not take the write permission away; a test
    // that needs it stops there.
    bool holds() const { return !writable; }

private:
    QString path;
    std::unique_ptr<UnprivilegedUser> user;
    bool writable = true;
};
