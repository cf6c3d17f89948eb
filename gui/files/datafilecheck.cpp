/*
 * Turns the result of findDataBlock into a verdict and, for a native file with bytes before the
 * separator, copies and stages those bytes. The file and memory routes pass one DataFileCheck
 * along and, unless they return early, finish in stageIniPart, which can still refuse a file
 * accepted so far. An earlier refusal is kept, because the later steps act on accepted files.
 * dataFileMessage then turns the final verdict into text.
 */
#include "datafilecheck.h"

#include <QFile>

#include <climits>
#include <new>

namespace {

DataFileCheck::Verdict verdictOf(const DataFileLocation& location)
{
    switch (location.status) {
    case DataSearchStatus::Found:
        // The version decides, not allBinary: a file with DATA_MAGIC at byte 0 and version 12 is
        // Native, with iniEnd 0 and so no settings part to take.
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

// An INI part larger than a byte array can hold (INT_MAX bytes) is no file
// of ours: no INI part the program writes comes near it.
bool iniPartTooLarge(DataFileCheck& check)
{
    // Lengths up to INT_MAX - 2 pass, so a later cast of iniEnd to int loses nothing. A larger one
    // has its verdict set here, and the caller only has to return.
    if (check.location.iniEnd < qint64(INT_MAX) - 1)
        return false;
    check.verdict = DataFileCheck::Verdict::BadIniPart;
    check.errorText = QStringLiteral("settings part of %1 bytes").arg(check.location.iniEnd);
    return true;
}

bool takesIniPart(const DataFileCheck& check)
{
    return check.verdict == DataFileCheck::Verdict::Native && check.location.iniEnd > 0;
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
    // takesIniPart comes first because iniPartTooLarge writes the verdict: a file already refused
    // as too old keeps that reason, however long its settings part is.
    if (!takesIniPart(check) || iniPartTooLarge(check))
        return check;
    try {
        // The search has moved the device past the settings part, so the read has to go back to
        // the start.
        if (device.seek(0))
            check.ini = device.read(check.location.iniEnd);
    } catch (const std::bad_alloc&) {
        check.ini.clear();
    }
    // iniEnd is above 0 here, so a failed seek, a short read and a failed allocation all show up
    // as a size mismatch, and a partial settings part is not passed on.
    if (check.ini.size() != check.location.iniEnd) {
        check.verdict = DataFileCheck::Verdict::ReadError;
        check.errorText = device.errorString();
        check.ini.clear();
    }
    return check;
}

// Stages the INI part of an accepted file once, for every caller. A part
// the settings class cannot read, or one no temporary file takes, refuses
// the file; an empty part that found no file leaves the verdict to the
// block and the part null.
void stageIniPart(DataFileCheck& check)
{
    if (!check.accepted())
        return;
    auto part = std::make_shared<IniPartFile>();
    if (part->load(check.ini)) {
        check.iniPart = std::move(part);
        return;
    }
    check.errorText = part->errorText();
    if (check.ini.isEmpty())
        return;
    check.verdict = part->isNotIni() ? DataFileCheck::Verdict::BadIniPart : DataFileCheck::Verdict::IniNotStaged;
    check.ini.clear();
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
    // The test follows close() because closing can fail too; a file refused earlier keeps its own
    // verdict and reason.
    if (check.accepted() && file.error() != QFileDevice::NoError) {
        check.verdict = DataFileCheck::Verdict::ReadError;
        check.errorText = file.errorString();
        check.ini.clear();
    }
    stageIniPart(check);
    return check;
}

DataFileCheck checkDataBytes(const char* data, qint64 size)
{
    DataFileCheck check;
    check.location = findDataBlock(data, size);
    check.verdict = verdictOf(check.location);
    if (takesIniPart(check)) {
        // Tested before the copy, so that the cast of iniEnd to int below cannot cut it.
        if (iniPartTooLarge(check))
            return check;
        try {
            check.ini = QByteArray(data, int(check.location.iniEnd));
        } catch (const std::bad_alloc&) {
            check.verdict = DataFileCheck::Verdict::ReadError;
            check.errorText = QStringLiteral("out of memory");
            return check;
        }
    }
    stageIniPart(check);
    return check;
}

DataFileCheck checkDataBytes(const QByteArray& bytes)
{
    return checkDataBytes(bytes.constData(), bytes.size());
}

QString dataFileMessage(const DataFileCheck& check, const QString& fileName)
{
    switch (check.verdict) {
    case DataFileCheck::Verdict::Native:
    case DataFileCheck::Verdict::AllBinary:
        return QString();
    case DataFileCheck::Verdict::CannotOpen:
        // The two-argument arg() fills both places in one pass, so a file name that itself holds
        // "%2" is shown unchanged.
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
    // Both refusals share the general text below; the reason in errorText is left out of it and
    // stays in the check.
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
