#include "core/MsgLogger.h"

#include "core/CLocale.h"
#include "RaftonCntrl.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <new>

namespace rafton {
namespace {

constexpr int LINE_SIZE = 1024;
constexpr bool echoToStderr = true;

std::atomic<int> mode{1};
char fileName[LOG_FILE_NAME_SIZE] = "";
bool headerWritten = false;
// Header and lines are written under one lock so two threads never mix lines.
std::mutex writeMutex;

const char* tagFor(int level)
{
    switch (level) {
    case LOG_ERROR: return "[ERROR:  ";
    case LOG_WARNING: return "[WARNING:";
    default: return "[MESSAGE:";
    }
}

// A file that cannot be opened is skipped; the echo goes on.
void writeToFile(const char* text, const char* openMode)
{
    if (mode.load() == 0 || fileName[0] == '\0')
        return;
    if (std::FILE* file = std::fopen(fileName, openMode)) {
        std::fputs(text, file);
        std::fclose(file);
    }
}

void writeHeaderLocked()
{
    if (headerWritten)
        return;
    const CLocaleScope cLocale;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);

    const int currentMode = mode.load();
    if (currentMode == 1)
        std::snprintf(fileName, sizeof fileName, "%s", "veltor.log");
    else if (currentMode == 2)
        std::strftime(fileName, sizeof fileName, "veltor_%Y%m%d%H%M%S.log", &local);
    else
        fileName[0] = '\0';

    char date[32];
    std::strftime(date, sizeof date, "%a %b %e %H:%M:%S %Y\n", &local);
    char header[LINE_SIZE];
    std::snprintf(header, sizeof header,
                  "\n******************** Logged by Veltor MsgLogger ********************\n\n"
                  "\tAPI Version: %s\n"
                  "\tAPI Compilation date: %s %s\n"
                  "\tLog Date: %s\n"
                  "********************************************************************\n\n",
                  RaftonCntrl::API_VERSION, __DATE__, __TIME__, date);
    writeToFile(header, "w");
    if (echoToStderr)
        std::fputs(header, stderr);
    headerWritten = true;
}

// Whether the whole text of format and args, length characters, ends in a
// line feed; formats it once more in full to see. Without the memory for it
// the text is taken to end as its format does.
bool endsWithLineFeed(const char* format, va_list args, int length)
{
    const std::size_t size = static_cast<std::size_t>(length) + 1;
    std::unique_ptr<char[]> whole(new (std::nothrow) char[size]);
    if (!whole) {
        const std::size_t formatLength = std::strlen(format);
        return formatLength > 0 && format[formatLength - 1] == '\n';
    }
    std::vsnprintf(whole.get(), size, format, args);
    return whole[size - 2] == '\n';
}

} // namespace

const char* logBaseName(const char* path)
{
    if (const char* slash = std::strrchr(path, '\\'))
        return slash + 1;
    if (const char* slash = std::strrchr(path, '/'))
        return slash + 1;
    return path;
}

void writeLogHeader()
{
    std::lock_guard<std::mutex> lock(writeMutex);
    writeHeaderLocked();
}

void logMessage(int level, const char* file, int line, const char* format, ...)
{
    const CLocaleScope cLocale;
    char message[LOG_MESSAGE_SIZE];
    va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    const int length = std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    // A text cut to the buffer keeps the line feed it ended with, so the next
    // line still starts on a line of its own.
    if (length >= static_cast<int>(sizeof message) && endsWithLineFeed(format, again, length))
        message[sizeof message - 2] = '\n';
    va_end(again);

    char text[LINE_SIZE];
    std::snprintf(text, sizeof text, "%s %s:%d] %s", tagFor(level), logBaseName(file), line, message);

    std::lock_guard<std::mutex> lock(writeMutex);
    writeHeaderLocked();
    writeToFile(text, "a");
    if (echoToStderr)
        std::fputs(text, stderr);
}

int setLogMode(int newMode)
{
    if (static_cast<unsigned>(newMode) <= 2)
        mode.store(newMode);
    return newMode;
}

int logMode() { return mode.load(); }

char* logFileName() { return fileName; }

void resetLoggerForTest()
{
    std::lock_guard<std::mutex> lock(writeMutex);
    headerWritten = false;
    fileName[0] = '\0';
    mode.store(1);
}

} // namespace rafton
