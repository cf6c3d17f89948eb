// Autosave: after every acquisition, when switched on in the preferences, a
// native data file of the whole store with the page's own groups.
#include "traceplotter.h"

#include "autosavename.h"
#include "autosaveprefix.h"
#include "newfile.h"

#include "traceplot.h"

#include <QDateTime>
#include <QDir>
#include <QScrollBar>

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
    // The file is written whole before it takes a name: a name never holds
    // an incomplete file, and a name taken meanwhile is passed by.
    const QString stem = autoSaveStem(prefix, autoSaveTime());
    QString fileName = autoSaveCandidate(dir, stem, 0);
    const NativeFileContent content{pageGroups(IniGroupsWriter()), plot->traceStore(), quint32(frameScrollBar->value()),
                                    timeRes, acqStart};
    NewFile file(dir);
    NativeFileResult result = writeNewNativeFile(file, content);
    if (result.ok()) {
        const QString named = takeFreeAutoSaveName([&file](const QString& name) { return file.giveName(name); }, dir,
                                                   stem, &result.errorText, &fileName);
        if (named.isNull())
            result.failure = NativeFileResult::Failure::Write;
        else
            fileName = named;
    }
    return reportNativeWrite(fileName, result);
}

QDateTime TracePlotter::autoSaveTime() const
{
    return QDateTime::currentDateTime();
}
