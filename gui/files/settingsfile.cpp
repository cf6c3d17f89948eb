#include "settingsfile.h"

#include "wholefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryFile>

#include <cerrno>

namespace {

// A value as its line in the INI text gives it back: numbers and truth
// values come back as text, lists as their items.
bool readsBackAs(const QVariant& set, const QVariant& read)
{
    if (set == read)
        return true;
    const int type = set.userType();
    if (type == QMetaType::QStringList || type == QMetaType::QVariantList)
        return set.toStringList() == read.toStringList();
    return read.userType() == QMetaType::QString && set.canConvert<QString>() && set.toString() == read.toString();
}

// Why the disk took less than was written to `path`, a staged file that is
// given up: bytes appended until the disk refuses them meet the refusal.
// Empty when the disk takes a generous block (nothing says why the text came
// out short); the block goes again at once.
QString refusalOfMoreBytes(const QString& path)
{
    QFile probe(path);
    if (!probe.open(QIODevice::Append | QIODevice::Unbuffered))
        return probe.errorString();
    const qint64 kept = probe.size();
    const QByteArray block(64 * 1024, '\n');
    QString refusal;
    for (int blocks = 0; blocks < 16 && refusal.isEmpty(); ++blocks)
        if (probe.write(block) < 0)
            refusal = probe.errorString();
    probe.resize(kept);
    return refusal;
}

} // namespace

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
    // and a short write of a large block passes), so the file is read back.
    if (!holdsWhatWasSet()) {
        systemReason = refusalOfMoreBytes(path());
        error = QStringLiteral("Cannot write the settings to '%1' (%2)")
                    .arg(path(), systemReason.isEmpty() ? QStringLiteral("access error") : systemReason);
        return false;
    }
    return true;
}

bool StagedSettingsFile::holdsWhatWasSet()
{
    // A second settings object on the same name would share the first one's
    // copy in memory; under a name of its own it reads what is on disk.
    const QString written = path() + QStringLiteral(".written");
    if (!file->rename(written))
        return false;
    const QSettings readBack(written, QSettings::IniFormat);
    QStringList keys = settings->allKeys();
    QStringList keysRead = readBack.allKeys();
    keys.sort();
    keysRead.sort();
    if (readBack.status() != QSettings::NoError || keys != keysRead)
        return false;
    for (const QString& key : keys)
        if (!readsBackAs(settings->value(key), readBack.value(key)))
            return false;
    // Every line ends with a line break: a text cut after the last value's
    // final character still reads back whole, yet is short.
    QFile text(written);
    if (!text.open(QIODevice::ReadOnly))
        return false;
    return keys.isEmpty() || (text.size() > 0 && text.seek(text.size() - 1) && text.read(1) == "\n");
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

QString writeSettingsFile(const QString& target, const std::vector<IniGroupsWriter>& writers, QString* reason)
{
    StagedSettingsFile staged(QFileInfo(target).absolutePath());
    if (staged.isOpen() && staged.copyKeysOf(target) && staged.write(writers) && staged.commitTo(target))
        return QString();
    if (reason)
        *reason = staged.reason();
    return staged.errorString();
}
