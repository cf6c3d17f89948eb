/*
 * Decides from file sizes how a displayed log catches up with its file, checks that newly read
 * bytes begin with the known tail, and converts them to text.
 */
#include "consolelog.h"

#include <cstring>

namespace consolelog {

// With 100 bytes shown, a file of 40 reloads, 100 keeps and 150 follows; a negative shownSize
// reloads.
Update update(qint64 fileSize, qint64 shownSize)
{
    if (shownSize < 0 || fileSize < shownSize)
        return Update::Reload;
    if (fileSize == shownSize)
        return Update::Keep;
    return Update::Follow;
}

// An empty tail matches any read.
bool continuesShownLog(const QByteArray& read, const QByteArray& tail)
{
    return read.size() >= tail.size() && read.startsWith(tail);
}

QString text(const QByteArray& bytes)
{
    // Text ends at the first zero byte, if there is one.
    const void* zero = std::memchr(bytes.constData(), 0, static_cast<size_t>(bytes.size()));
    const int length = zero ? static_cast<int>(static_cast<const char*>(zero) - bytes.constData()) : bytes.size();
    return QString::fromLocal8Bit(bytes.constData(), length);
}

} // namespace consolelog
