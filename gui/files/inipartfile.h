#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryFile>

#include <memory>

class QSettings;

// A native file's INI part in a temporary file of its own: the settings
// class rewrites or misreads a file whose block follows the INI text, so it
// is given the INI part alone. The file goes into the system's temporary
// folder or, when that takes none (unwritable, missing, full), into the
// working directory, where the program keeps its settings file anyway: a
// valid data file must not depend on the temporary folder to open.
class IniPartFile
{
public:
    IniPartFile() = default;
    IniPartFile(const IniPartFile&) = delete;
    IniPartFile& operator=(const IniPartFile&) = delete;

    // Writes the bytes and has the settings class read them. False with
    // errorText() when no file could take the bytes (isNotIni() false) or
    // the text is no INI file (isNotIni() true).
    bool load(const QByteArray& ini);
    QString fileName() const { return file ? file->fileName() : QString(); }
    QString errorText() const { return error; }
    bool isNotIni() const { return notIni; }
    // A settings object on the INI part (after a successful load).
    std::unique_ptr<QSettings> settings() const;

private:
    // The bytes into a new temporary file in `directory`.
    bool stage(const QString& directory, const QByteArray& ini);

    std::unique_ptr<QTemporaryFile> file;
    QString error;
    bool notIni = false;
};
