// Autosave: after every acquisition, when switched on in the preferences, a
// native data file of the whole store with the page's own groups.
#include "traceplotter.h"

#include "autosavename.h"
#include "autosaveprefix.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

bool TracePlotter::autoSaveData()
{
    if (!autoSavePreferences->autoSave())
        return true;
    // An empty directory would put "/<prefix>..." at the file-system root.
    QString dir = autoSavePreferences->autoSaveDir();
    if (dir.isEmpty())
        dir = defaultAutoSaveDir();
    const QString prefix = autoSavePreferences->autoSaveFilePrefix();
    if (!isAutoSavePrefixAllowed(prefix)) {
        report(QStringLiteral("Failed to autosave data\nError code: Cannot use '%1' as autosave file prefix\n")
                   .arg(prefix));
        return false;
    }
    if (!QDir().mkpath(dir)) {
        report(QStringLiteral("Failed to autosave data\nError code: Cannot make path to '%1' autosave directory\n")
                   .arg(dir));
        return false;
    }
    QString error;
    QString tried;
    QString fileName = reserveAutoSaveFile(dir, autoSaveStem(prefix, autoSaveTime()), &error, &tried);
    if (fileName.isNull()) {
        report(QStringLiteral("Failed to writeNative data\nError code: Cannot open file '%1' for writing\n")
                   .arg(tried));
        return false;
    }
    if (writeNative(fileName))
        return true;
    // The name was reserved by an empty file; a failed write leaves only it.
    QFile::remove(fileName);
    return false;
}

QDateTime TracePlotter::autoSaveTime() const
{
    return QDateTime::currentDateTime();
}
