#include "settingsfile.h"

#include "wholefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryFile>

StagedSettingsFile::StagedSettingsFile(const QString& directory, const QString& nameTemplate)
{
    const QString dir = QDir(directory.isEmpty() ? QStringLiteral(".") : directory).absolutePath();
    file = std::make_unique<QTemporaryFile>(dir + QLatin1Char('/') + nameTemplate);
    if (!file->open()) {
        systemReason = file->errorString();
        error = QStringLiteral("Cannot create a temporary file in '%1': %2").arg(dir, systemReason);
        file.reset();
        return;
    }
    // Asking for the name gives the file one; closing keeps it until this
    // object goes.
    const QString name = file->fileName();
    file->close();
    settings = std::make_unique<QSettings>(name, QSettings::IniFormat);
}

StagedSettingsFile::~StagedSettingsFile()
{
    // The settings object goes first: destroying it may still write the file.
    settings.reset();
}

bool StagedSettingsFile::isOpen() const { return settings != nullptr; }

QString StagedSettingsFile::path() const { return settings ? settings->fileName() : QString(); }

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
    for (const IniGroupsWriter& writer : writers)
        if (writer)
            writer(*settings);
    settings->sync();
    if (settings->status() != QSettings::NoError) {
        systemReason.clear();
        error = QStringLiteral("Cannot write the settings to '%1' (%2)")
                    .arg(path(), settings->status() == QSettings::AccessError ? QStringLiteral("access error")
                                                                              : QStringLiteral("format error"));
        return false;
    }
    return true;
}

bool StagedSettingsFile::readBytes(QByteArray& bytes)
{
    if (!settings)
        return false;
    QFile staged(path());
    bool read = staged.open(QIODevice::ReadOnly);
    if (read) {
        bytes = staged.readAll();
        read = staged.error() == QFileDevice::NoError && bytes.size() == staged.size();
    }
    if (!read) {
        systemReason = staged.errorString();
        error = QStringLiteral("Cannot read '%1': %2").arg(staged.fileName(), systemReason);
        return false;
    }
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

QString writeSettingsFile(const QString& target, const std::vector<IniGroupsWriter>& writers)
{
    StagedSettingsFile staged(QFileInfo(target).absolutePath());
    if (staged.isOpen() && staged.copyKeysOf(target) && staged.write(writers) && staged.commitTo(target))
        return QString();
    return staged.errorString();
}
