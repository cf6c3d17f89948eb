#pragma once
// Points the system's temporary folder (TMPDIR, which Qt reads at every use)
// somewhere else while the guard lives, and the working directory too when
// asked; both come back afterwards.

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QtGlobal>

class TempFolderGuard {
public:
    explicit TempFolderGuard(const QString& tempFolder, const QString& workingDir = QString())
        : hadTmpdir(qEnvironmentVariableIsSet("TMPDIR")), oldTmpdir(qgetenv("TMPDIR")),
          oldWorkingDir(QDir::currentPath())
    {
        qputenv("TMPDIR", tempFolder.toLocal8Bit());
        if (!workingDir.isEmpty()) {
            movedWorkingDir = QDir::setCurrent(workingDir);
            moved = movedWorkingDir;
        }
    }
    ~TempFolderGuard()
    {
        if (hadTmpdir)
            qputenv("TMPDIR", oldTmpdir);
        else
            qunsetenv("TMPDIR");
        if (movedWorkingDir)
            QDir::setCurrent(oldWorkingDir);
    }
    TempFolderGuard(const TempFolderGuard&) = delete;
    TempFolderGuard& operator=(const TempFolderGuard&) = delete;

    // False when the working directory could not be changed as asked.
    bool holds() const { return moved; }

private:
    bool hadTmpdir;
    QByteArray oldTmpdir;
    QString oldWorkingDir;
    bool movedWorkingDir = false;
    bool moved = true;
};
