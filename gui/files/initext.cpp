/*
 * Works out from the keys alone how many line breaks a text must have and compares.
 */
#include "initext.h"

#include <QSet>

int iniLineBreaksFor(const QStringList& keys)
{
    QSet<QString> groups;
    for (const QString& key : keys) {
        const int slash = key.indexOf(QLatin1Char('/'));
        groups.insert(slash < 0 ? QString() : key.left(slash));
    }
    if (groups.isEmpty())
        return 0;
    // Keys "a", "g/b" and "g/c" give 3 + 2 + 1 = 6.
    return keys.size() + groups.size() + (groups.size() - 1);
}

bool isWholeIniText(const QByteArray& text, const QStringList& keys)
{
    if (keys.isEmpty())
        return text.isEmpty();
    return text.endsWith('\n') && text.count('\n') == iniLineBreaksFor(keys);
}
