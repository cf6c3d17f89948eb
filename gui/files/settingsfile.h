#pragma once
// Settings files written completely or not at all. The groups of several
// classes are collected in one temporary INI file next to the target, the
// file is written out and its status checked, and only then does its text
// replace the target in one step (or go in front of a data file's block).
// A crash or a full disk leaves the old file as it was.

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QSettings;
class QTemporaryFile;

// Writes one class's group(s) into the INI file at the given path through a
// QSettings object of its own: every class's writeSettings(fileName) fits.
using SettingsGroupWriter = std::function<void(const QString& iniPath)>;

class StagedSettingsFile {
public:
    // Creates an empty temporary INI file in `directory`.
    explicit StagedSettingsFile(const QString& directory);
    ~StagedSettingsFile();
    StagedSettingsFile(const StagedSettingsFile&) = delete;
    StagedSettingsFile& operator=(const StagedSettingsFile&) = delete;

    bool isOpen() const;
    // Absolute path of the temporary INI file, the one to give the writers.
    QString path() const;
    // Why the last step failed.
    QString errorString() const { return error; }

    // Copies every key of `file`, when it exists, so that groups and keys
    // that no writer sets are kept.
    bool copyKeysOf(const QString& file);
    // Runs the writers in order on path(), writes the file out and checks
    // that it was written.
    bool write(const std::vector<SettingsGroupWriter>& writers);
    // The INI text as written, or false with errorString().
    bool readBytes(QByteArray& bytes);
    // Replaces `target` with the INI text in one step.
    bool commitTo(const QString& target);

private:
    std::unique_ptr<QTemporaryFile> file;
    // Held across the writers: every QSettings object on one file shares its
    // pending keys, so a write that failed in a writer's own object is
    // retried, and reported, by this one's sync.
    std::unique_ptr<QSettings> settings;
    QString error;
};

// The settings file at the program's close: every writer's groups into one
// temporary file beside `target`, keeping the keys of `target` that no
// writer sets, then the target replaced by it. Returns an empty text on
// success, else what failed (the target is then unchanged).
QString writeSettingsFile(const QString& target, const std::vector<SettingsGroupWriter>& writers);
