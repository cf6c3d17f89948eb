#pragma once
// Settings staged completely before they go anywhere. The groups of several
// classes are collected through one settings object into a temporary INI
// file, the file is written out, its status checked and its text checked to
// be whole, and only then does its text replace the settings file in one
// step or go in front of a data file's block. A crash or a full disk leaves
// the old file as it was.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QSettings;
class QTemporaryFile;

// Writes one class's group(s) into the settings object it is given, which
// stands at its top level: every class's writeSettings(QSettings&) fits.
using IniGroupsWriter = std::function<void(QSettings& settings)>;

// Where settings are staged for a file in `targetFolder`: the system's
// temporary folder, then the target's own folder, for a system without a
// usable temporary folder. The text is copied from there anyway, and a
// program killed while staging leaves its scratch files out of the user's
// folders.
QStringList settingsStagingFolders(const QString& targetFolder);

class StagedSettingsFile {
public:
    // Creates an empty temporary INI file in the first of `directories`
    // that takes one.
    explicit StagedSettingsFile(const QStringList& directories);
    explicit StagedSettingsFile(const QString& directory) : StagedSettingsFile(QStringList{directory}) { }
    ~StagedSettingsFile();
    StagedSettingsFile(const StagedSettingsFile&) = delete;
    StagedSettingsFile& operator=(const StagedSettingsFile&) = delete;

    bool isOpen() const;
    // Absolute path of the temporary INI file.
    QString path() const;
    // Why the last step failed, with the file it concerns.
    QString errorString() const { return error; }
    // The file system's own reason for the last failure (empty when none is
    // known).
    QString reason() const { return systemReason; }

    // Copies every key of `file`, when it exists, so that groups and keys
    // that no writer sets are kept. Keys the settings class cannot write
    // back exactly as it read them are kept as it rewrites them.
    bool copyKeysOf(const QString& file);
    // Runs the writers in order on one settings object, writes the file out
    // and checks that its text is whole.
    bool write(const std::vector<IniGroupsWriter>& writers);
    // The INI text as written and checked, or false with errorString().
    bool readBytes(QByteArray& bytes);
    // Replaces `target` with the INI text in one step.
    bool commitTo(const QString& target);

private:
    std::unique_ptr<QTemporaryFile> file;
    std::unique_ptr<QSettings> settings;
    QByteArray text;
    bool written = false;
    QString error;
    QString systemReason;
};

// The settings file at the program's close: every writer's groups into one
// staged file, keeping the keys of `target` that no writer sets, then the
// target replaced by it. Returns an empty text on success, else what failed
// (the target is then unchanged), with the file system's own reason in
// `reason` (empty when it gave none).
QString writeSettingsFile(const QString& target, const std::vector<IniGroupsWriter>& writers,
                          QString* reason = nullptr);
