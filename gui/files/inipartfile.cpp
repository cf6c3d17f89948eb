/*
 * Load tries the candidate folders in turn through stage until one takes the bytes, then opens the
 * result through settings to prove that it parses. While the folders are tried, error carries
 * stage's latest message, which load gathers into one text if all of them fail.
 */
#include "inipartfile.h"

#include <QDir>
#include <QSettings>
#include <QStringList>

bool IniPartFile::load(const QByteArray& ini)
{
    file.reset();
    error.clear();
    notIni = false;
    QStringList directories;
    QStringList refusals;
    // Qt gives no temporary folder at all when TMPDIR names none that
    // exists; a file would otherwise land at the file-system root.
    const QString tempFolder = QDir::tempPath();
    if (!tempFolder.isEmpty())
        directories << tempFolder;
    else if (qEnvironmentVariableIsEmpty("TMPDIR"))
        refusals << QStringLiteral("the system's temporary folder: no such folder");
    else
        refusals << QStringLiteral("'%1': no such folder").arg(qEnvironmentVariable("TMPDIR"));
    const QString workingDir = QDir::currentPath();
    // When both paths name the same folder, it is tried only once.
    if (tempFolder.isEmpty() || QDir(workingDir) != QDir(tempFolder))
        directories << workingDir;
    for (const QString& directory : directories) {
        if (stage(directory, ini))
            break;
        refusals << QStringLiteral("'%1': %2").arg(directory, error);
    }
    if (!file) {
        error = QStringLiteral("Cannot make a temporary file in ") + refusals.join(QStringLiteral("; "));
        return false;
    }
    // A folder that failed before another one succeeded has left its message here.
    error.clear();
    const std::unique_ptr<QSettings> parsed = settings();
    // The settings class reads its file when the object is made.
    parsed->allKeys();
    if (parsed->status() != QSettings::NoError) {
        notIni = parsed->status() == QSettings::FormatError;
        error = notIni ? QStringLiteral("the settings part is no INI text")
                       : QStringLiteral("the settings part cannot be read");
        // The staged file stays in place after this failure, so fileName() is not empty and only
        // the return value tells.
        return false;
    }
    return true;
}

bool IniPartFile::stage(const QString& directory, const QByteArray& ini)
{
    auto staged = std::make_unique<QTemporaryFile>(directory + QStringLiteral("/.veltor-ini-XXXXXX"));
    if (!staged->open()) {
        error = staged->errorString();
        return false;
    }
    // Flushing here brings out errors such as a full disk while load can still turn to the next
    // folder.
    const bool written = (ini.isEmpty() || staged->write(ini) == ini.size()) && staged->flush();
    if (!written) {
        // Closed and removed with the object.
        error = staged->errorString();
        return false;
    }
    // Closing keeps the file on disk under its name; it is removed when its QTemporaryFile is
    // destroyed.
    staged->close();
    file = std::move(staged);
    return true;
}

std::unique_ptr<QSettings> IniPartFile::settings() const
{
    return std::make_unique<QSettings>(fileName(), QSettings::IniFormat);
}
