#pragma once
// A file written whole before it has a name, then given a name that no file
// holds: a name never shows an incomplete file, and no file is ever
// replaced. Where the system makes files without a name (Linux, on most
// local file systems), a process killed before the naming leaves nothing
// behind; elsewhere a hidden temporary file stays in the folder.

#include <QString>
#include <QTemporaryFile>

class NewFile {
public:
    explicit NewFile(const QString& dir);
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // Opens the file for writing, with the permissions a new file of the
    // process gets; false with errorString().
    bool open();
    QFileDevice& device() { return file; }
    QString errorString() const { return file.errorString(); }
    const QString& folder() const { return dir; }

    // Gives the written file `name`, once its bytes are flushed out; the
    // name must lie in the file's folder: 0, or the system's error number
    // (EEXIST when the name is taken; the file is then still there for
    // another name).
    int giveName(const QString& name);

private:
    QString dir;
    QTemporaryFile file;
};
