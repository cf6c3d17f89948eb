#include "exportheader.h"

namespace {

void appendLine(QString& text, const char* key, const QString& delimiter, const QString& value)
{
    text += QLatin1String(key);
    text += delimiter;
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('\r') && i + 1 < value.size() && value.at(i + 1) == QLatin1Char('\n'))
            continue; // CR LF is one break: its LF gives the space
        text += (c == QLatin1Char('\r') || c == QLatin1Char('\n')) ? QChar(QLatin1Char(' ')) : c;
    }
    text += QLatin1Char('\n');
}

} // namespace

QString exportHeaderText(const QString& delimiter, const QString& deviceName, const QString& date,
                         const QString& softwareVersion, const QString& apiVersion)
{
    // Assembled piece by piece rather than through placeholders, so a
    // delimiter or value that contains "%1" is written as it stands.
    QString text = QStringLiteral("HEADER\n");
    appendLine(text, "deviceName", delimiter, deviceName);
    appendLine(text, "date", delimiter, date);
    appendLine(text, "softwareVersion", delimiter, softwareVersion);
    appendLine(text, "apiVersion", delimiter, apiVersion);
    text += QLatin1Char('\n');
    return text;
}
