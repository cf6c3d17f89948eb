#pragma once

#include <QByteArray>
#include <QString>

// The controller's log file as the window meets it. The console page follows
// it: the controller appends a line at a time and may start a new file; the
// console shows the file as it is on disk, reading only what is new. The
// program's own failures that have no message box (the settings file written
// at the window's close) are appended to it.
namespace consolelog {

// Shown in place of the log while the file cannot be opened (no log is
// written, or it has been removed).
inline const QString UNAVAILABLE = QStringLiteral("Console stream not available");

// Bytes kept from the end of the shown log to recognise it in a longer file.
constexpr int TAIL_BYTES = 256;

enum class Update {
    Keep,   // same size: nothing is read
    Follow, // longer: read from just before the shown end, append the gain
    Reload, // shorter, or the console shows no log: read it all
};

// shownSize: bytes of the log the console shows, -1 when it shows none.
Update update(qint64 fileSize, qint64 shownSize);

// Whether bytes read from the file at shownSize - tail.size() begin with
// the tail the console shows, so the file is the shown log grown.
bool continuesShownLog(const QByteArray& read, const QByteArray& tail);

// The log's 8-bit text, up to its first zero byte.
QString text(const QByteArray& bytes);

// One line of the program's own in the log's line form, appended to the
// controller's log file `logFileName` (empty when the controller keeps none)
// and echoed to standard error like every log line. `text` is one line
// without its line break.
void logProgramError(const QString& logFileName, const char* sourceFile, int line, const QString& text);

} // namespace consolelog

#define VELTOR_LOG_ERROR(logFileName, text) consolelog::logProgramError((logFileName), __FILE__, __LINE__, (text))
