/*
 * Builds one error line and sends it to the log file, when one is named, and to standard error.
 */
#include "programlog.h"

#include <QFile>

#include <cstdio>
#include <cstring>

void logProgramError(const QString& logFileName, const char* sourceFile, int line, const QString& text)
{
    // __FILE__ may carry directories: "gui/a.cpp" is logged as "a.cpp", and a name without a slash
    // goes in whole.
    const char* slash = std::strrchr(sourceFile, '/');
    const QByteArray entry = QStringLiteral("[ERROR:   %1:%2] %3\n")
                                 .arg(QString::fromLocal8Bit(slash ? slash + 1 : sourceFile))
                                 .arg(line)
                                 .arg(text)
                                 .toLocal8Bit();
    if (!logFileName.isEmpty()) {
        // Appended like the controller's own lines; a log that cannot be
        // opened leaves the echo.
        QFile log(logFileName);
        if (log.open(QIODevice::WriteOnly | QIODevice::Append))
            log.write(entry);
    }
    std::fputs(entry.constData(), stderr);
}
