#include "datafilecheck.h"

#include <QBuffer>
#include <QFile>

#include <climits>
#include <new>

namespace {

DataFileCheck::Verdict verdictOf(const DataFileLocation& location)
{
    switch (location.status) {
    case DataSearchStatus::Found:
        return location.version >= 12 ? DataFileCheck::Verdict::Native : DataFileCheck::Verdict::AllBinary;
    case DataSearchStatus::BadFormat:
        return DataFileCheck::Verdict::BadFormat;
    case DataSearchStatus::VersionTooOld:
        return DataFileCheck::Verdict::TooOld;
    case DataSearchStatus::VersionTooNew:
        return DataFileCheck::Verdict::TooNew;
    case DataSearchStatus::ReadError:
        break;
    }
    return DataFileCheck::Verdict::ReadError;
}

// Searches `device` from its start and takes the INI part of a native file.
DataFileCheck checkDevice(QIODevice& device)
{
    DataFileCheck check;
    check.location = findDataBlock(device);
    check.verdict = verdictOf(check.location);
    if (check.verdict == DataFileCheck::Verdict::ReadError) {
        check.errorText = device.errorString();
        return check;
    }
    if (check.verdict != DataFileCheck::Verdict::Native || check.location.iniEnd <= 0)
        return check;

    // A byte array holds at most INT_MAX bytes; no INI part of the program
    // comes near it, so a larger one is no file of ours.
    if (check.location.iniEnd >= qint64(INT_MAX) - 1) {
        check.verdict = DataFileCheck::Verdict::BadIniPart;
        check.errorText = QStringLiteral("settings part of %1 bytes").arg(check.location.iniEnd);
        return check;
    }
    try {
        if (device.seek(0))
            check.ini = device.read(check.location.iniEnd);
    } catch (const std::bad_alloc&) {
        check.ini.clear();
    }
    if (check.ini.size() != check.location.iniEnd) {
        check.verdict = DataFileCheck::Verdict::ReadError;
        check.errorText = device.errorString();
        check.ini.clear();
        return check;
    }
    IniPartFile part;
    if (!part.load(check.ini)) {
        check.verdict = part.isNotIni() ? DataFileCheck::Verdict::BadIniPart : DataFileCheck::Verdict::IniNotStaged;
        check.errorText = part.errorText();
        check.ini.clear();
    }
    return check;
}

} // namespace

DataFileCheck checkDataFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        DataFileCheck check;
        check.verdict = DataFileCheck::Verdict::CannotOpen;
        check.errorText = file.errorString();
        return check;
    }
    DataFileCheck check = checkDevice(file);
    file.close();
    if (check.accepted() && file.error() != QFileDevice::NoError) {
        check.verdict = DataFileCheck::Verdict::ReadError;
        check.errorText = file.errorString();
        check.ini.clear();
    }
    return check;
}

DataFileCheck checkDataBytes(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return checkDevice(buffer);
}

QString dataFileMessage(const DataFileCheck& check, const QString& fileName)
{
    switch (check.verdict) {
    case DataFileCheck::Verdict::Native:
    case DataFileCheck::Verdict::AllBinary:
        return QString();
    case DataFileCheck::Verdict::CannotOpen:
        return QStringLiteral("Failed to load data\nError code: Cannot open file '%1' (%2)\n")
            .arg(fileName, check.errorText);
    case DataFileCheck::Verdict::TooOld:
    case DataFileCheck::Verdict::TooNew:
        return QStringLiteral("Failed to load data\nError code: File format version of %1 too %2\n")
            .arg(fileName, QLatin1String(check.verdict == DataFileCheck::Verdict::TooOld ? "old" : "new"));
    case DataFileCheck::Verdict::ReadError:
        return QStringLiteral("Failed to read data\nError code: Cannot close file '%1' (%2)\n")
            .arg(fileName, check.errorText);
    case DataFileCheck::Verdict::IniNotStaged:
        return iniNotStagedMessage(fileName, check.errorText);
    case DataFileCheck::Verdict::BadFormat:
    case DataFileCheck::Verdict::BadIniPart:
        break;
    }
    return QStringLiteral("Failed to load data\nError code: Bad file format of %1\n").arg(fileName);
}

QString iniNotStagedMessage(const QString& fileName, const QString& reason)
{
    return QStringLiteral("Failed to load data\nError code: Cannot read the settings part of '%1' (%2)\n")
        .arg(fileName, reason);
}
