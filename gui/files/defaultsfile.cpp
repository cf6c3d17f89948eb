#include "defaultsfile.h"

#include "wholefile.h"

#include <QFile>
#include <QFileInfo>

DefaultsLoad replaceSettingsByDefaults(const QString& settingsFile, const QString& defaultsFile)
{
    DefaultsLoad result;
    if (!QFileInfo::exists(defaultsFile)) {
        result.message = QStringLiteral("Failed to find default configuration file '%1'").arg(defaultsFile);
        result.detail = QStringLiteral("'%1' does not exist").arg(QFileInfo(defaultsFile).absoluteFilePath());
        return result;
    }
    const QString copyFailed =
        QStringLiteral("Failed to copy default configuration file '%1' in '%2'").arg(defaultsFile, settingsFile);

    QFile in(defaultsFile);
    QByteArray bytes;
    if (in.open(QIODevice::ReadOnly))
        bytes = in.readAll();
    if (!in.isOpen() || in.error() != QFileDevice::NoError) {
        result.message = copyFailed;
        result.detail =
            QStringLiteral("Cannot read '%1': %2").arg(QFileInfo(defaultsFile).absoluteFilePath(), in.errorString());
        return result;
    }

    // An existing settings file is replaced, not removed first: whatever
    // fails, it stays as it was. The message names what failed: the folder
    // refusing to let a new file take its place is what a removal would
    // have met; a copy that cannot be written out (a full disk) is the copy's.
    const bool existed = QFileInfo::exists(settingsFile);
    QString reason;
    WholeFileFailure failure = WholeFileFailure::None;
    if (!writeWholeFile(settingsFile, bytes, &reason, &failure)) {
        const bool replacementRefused = failure == WholeFileFailure::Create || failure == WholeFileFailure::Replace;
        result.message = existed && replacementRefused
                             ? QStringLiteral("Failed to remove existing configuration file '%1'").arg(settingsFile)
                             : copyFailed;
        result.detail = QStringLiteral("Cannot write '%1': %2").arg(QFileInfo(settingsFile).absoluteFilePath(), reason);
        return result;
    }
    result.loaded = true;
    return result;
}
