// The controller's process-wide log: one header per process, then one line
// per message in the log file of the working directory and on stderr.
//
// Every line is "<tag> <base name>:<line>] <text>"; the text carries its own
// line feed, so a text without one runs on into the next line's tag.
//
// The texts of the messages, written where each member logs them, are fixed
// letter for letter, misspellings included: log files, their readers and the
// program's users rely on them.
#ifndef RAFTON_MSGLOGGER_H
#define RAFTON_MSGLOGGER_H

namespace rafton {

// The controller logs failures at LOG_ERROR and set-up steps and results at
// LOG_MESSAGE; the warning level is the log format's, never the controller's.
enum LogLevel { LOG_ERROR = 0, LOG_WARNING = 1, LOG_MESSAGE = 2 };

// Size of a message's text buffer; longer texts are cut to size - 1 chars,
// the last of them a line feed when the whole text ended with one.
constexpr int LOG_MESSAGE_SIZE = 256;
constexpr int LOG_FILE_NAME_SIZE = 32;

// Names the log file from the mode in force and writes the header; does
// nothing after the first call in the process.
void writeLogHeader();

// Formats one message (printf style, bounded to LOG_MESSAGE_SIZE - 1
// characters) and writes it as one line. Text from outside (module names,
// record strings) must only ever be an argument, never the format.
void logMessage(int level, const char* file, int line, const char* format, ...) __attribute__((format(printf, 4, 5)));

// 0 no file, 1 "veltor.log", 2 one file per run named from the local time.
// Values above 2 (taken as unsigned) are ignored. Returns mode unchanged.
int setLogMode(int mode);
int logMode();

// The log file's name, empty when none was named; fixed once the header is written.
char* logFileName();

// The base name of a source path: after its last backslash, else after its
// last slash, else the whole path.
const char* logBaseName(const char* path);

// Test hook: forgets the header so the next call writes a new one.
void resetLoggerForTest();

} // namespace rafton

#define RAFTON_LOG(level, ...) ::rafton::logMessage((level), __FILE__, __LINE__, __VA_ARGS__)

#endif
