#pragma once
// The program's own failures that have no message box (the settings file
// written at the window's close): one line in the controller's log file, in
// the log's line form, echoed to standard error like every log line.

#include <QString>

// `logFileName` is the controller's log file (empty when the controller
// keeps none); `text` is one line without its line break.
void logProgramError(const QString& logFileName, const char* sourceFile, int line, const QString& text);

#define VELTOR_LOG_ERROR(logFileName, text) logProgramError((logFileName), __FILE__, __LINE__, (text))
