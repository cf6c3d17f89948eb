#pragma once
// Files a write left behind: every file under a folder, hidden ones and
// those in subfolders included, other than the ones expected there.

#include <QDir>
#include <QDirIterator>
#include <QString>
#include <QStringList>

// Paths relative to `dir` of the files under it not named in `expected`.
inline QStringList strayFiles(const QString& dir, const QStringList& expected)
{
    QStringList stray;
    const QDir top(QDir(dir).absolutePath());
    QDirIterator files(top.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString name = top.relativeFilePath(files.next());
        if (!expected.contains(name))
            stray << name;
    }
    return stray;
}
