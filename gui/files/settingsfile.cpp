#include "settingsfile.h"

#include "initext.h"
#include "shortwritereason.h"
#include "wholefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryFile>

#include <cerrno>

namespace {

// Short, so that the settings class's lock and temporary files beside it
// fit any folder's name limit.
const char* const kStagedName = "/.veltor-settings-XXXXXX.ini";

} // namespace

QStringList settingsStagingFolders(const QString& targetFolder)
{
    QStringList folders;
    // Qt gives no temporary folder when TMPDIR names none that exists.
    const QString tempFolder = QDir::tempPath();
    if (!tempFolder.isEmpty())
        folders << tempFolder;
    if (tempFolder.isEmpty() || QDir(targetFolder) != QDir(tempFolder))
        folders << QDir(targetFolder).absolutePath();
    return folders;
}

StagedSettingsFile::StagedSettingsFile(const QStringList& directories)
{
    QStringList refusals;
    for (const QString& directory : directories) {
        const QString dir = QDir(directory.isEmpty() ? QStringLiteral(".") : directory).absolutePath();
        auto staged = std::make_unique<QTemporaryFile>(dir + QLatin1String(kStagedName));
        // Asking for the name gives the file one; closing keeps it until
        // this object goes.
        if (staged->open() && !staged->fileName().isEmpty()) {
            staged->close();
            file = std::move(staged);
            settings = std::make_unique<QSettings>(file->fileName(), QSettings::IniFormat);
            return;
        }
        systemReason = staged->errorString();
        refusals << QStringLiteral("'%1': %2").arg(dir, systemReason);
    }
    error = QStringLiteral("Cannot create a temporary file in ") + refusals.join(QStringLiteral("; "));
}

StagedSettingsFile::~StagedSettingsFile()
{
    // The settings object goes first: destroying it may still write the file.
    settings.reset();
}

bool StagedSettingsFile::isOpen() const { return settings != nullptr; }

QString StagedSettingsFile::path() const { return settings ? file->fileName() : QString(); }

bool StagedSettingsFile::copyKeysOf(const QString& fileName)
{
    if (!settings)
        return false;
    if (!QFileInfo::exists(fileName))
        return true;
    // A damaged file gives what it still holds; the rewritten one is whole.
    const QSettings source(fileName, QSettings::IniFormat);
    for (const QString& key : source.allKeys())
        settings->setValue(key, source.value(key));
    return true;
}

bool StagedSettingsFile::write(const std::vector<IniGroupsWriter>& writers)
{
    if (!settings)
        return false;
    written = false;
    for (const IniGroupsWriter& writer : writers)
        if (writer)
            writer(*settings);
    // The settings class tells only "access error"; the system call that
    // failed (its lock file, its temporary file or a write to it) has left
    // the reason in errno, and the closing and removal that follow succeed.
    errno = 0;
    settings->sync();
    const int failedCall = errno;
    if (settings->status() != QSettings::NoError) {
        const bool accessError = settings->status() == QSettings::AccessError;
        systemReason = accessError && failedCall != 0 ? qt_error_string(failedCall) : QString();
        const QString cause = !systemReason.isEmpty() ? systemReason
                              : accessError           ? QStringLiteral("access error")
                                                      : QStringLiteral("format error");
        error = QStringLiteral("Cannot write the settings to '%1' (%2)").arg(path(), cause);
        return false;
    }
    // Its sync says "written" even when the disk took only part of the text
    // (it does not check the last bytes its file writes out at the close,
    // and a short write of a large block passes), so the text is read back.
    QFile staged(path());
    const bool read = staged.open(QIODevice::ReadOnly);
    text = read ? staged.readAll() : QByteArray();
    if (!read || staged.error() != QFileDevice::NoError) {
        systemReason = staged.errorString();
        error = QStringLiteral("Cannot read '%1': %2").arg(path(), systemReason);
        return false;
    }
    if (!isWholeIniText(text, settings->allKeys())) {
        systemReason = shortWriteReason(path(), text.size());
        error = QStringLiteral("Cannot write the settings to '%1' (%2)")
                    .arg(path(), systemReason.isEmpty() ? QStringLiteral("access error") : systemReason);
        return false;
    }
    written = true;
    return true;
}

bool StagedSettingsFile::readBytes(QByteArray& bytes)
{
    if (!written) {
        if (error.isEmpty())
            error = QStringLiteral("Nothing written to '%1'").arg(path());
        return false;
    }
    bytes = text;
    return true;
}

bool StagedSettingsFile::commitTo(const QString& target)
{
    QByteArray bytes;
    if (!readBytes(bytes))
        return false;
    if (!writeWholeFile(target, bytes, &systemReason)) {
        error = QStringLiteral("Cannot write '%1': %2").arg(QFileInfo(target).absoluteFilePath(), systemReason);
        return false;
    }
    return true;
}

QString writeSettingsFile(const QString& target, const std::vector<IniGroupsWriter>& writers, QString* reason)
{
    StagedSettingsFile staged(settingsStagingFolders(QFileInfo(target).absolutePath()));
    if (staged.isOpen() && staged.copyKeysOf(target) && staged.write(writers) && staged.commitTo(target))
        return QString();
    if (reason)
        *reason = staged.reason();
    return staged.errorString();
}
