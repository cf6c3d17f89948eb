#pragma once
// The process acting as an unprivileged user while the guard lives, so that
// file and folder permissions hold for it: root passes every permission
// check. The real and effective users both change, since some checks (Qt's
// "is this file writable") ask for the real one; root stays the saved user,
// so the guard can take it back. The parent of `dirPath` is opened to others
// meanwhile so the unprivileged user still reaches the folder. Without root
// nothing changes.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>

class UnprivilegedUser {
public:
    explicit UnprivilegedUser(const QString& dirPath)
    {
        if (geteuid() != 0)
            return;
        const QByteArray parent = QFile::encodeName(QDir(dirPath + QStringLiteral("/..")).absolutePath());
        struct stat info { };
        if (stat(parent.constData(), &info) == 0) {
            parentMode = info.st_mode & 07777;
            chmod(parent.constData(), parentMode | 0055);
            parentPath = parent;
        }
        acting = setresuid(kNobody, kNobody, 0) == 0;
    }

    ~UnprivilegedUser()
    {
        if (acting && setresuid(0, 0, 0) != 0)
            ADD_FAILURE() << "cannot take the root user back";
        if (!parentPath.isEmpty())
            chmod(parentPath.constData(), parentMode);
    }

    UnprivilegedUser(const UnprivilegedUser&) = delete;
    UnprivilegedUser& operator=(const UnprivilegedUser&) = delete;

    // True while the process acts as the unprivileged user.
    bool holds() const { return acting; }

private:
    static constexpr uid_t kNobody = 65534;
    QByteArray parentPath;
    mode_t parentMode = 0;
    bool acting = false;
};
