#include "autosavename.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace {

// Far more names than acquisitions can arrive in one millisecond.
constexpr int maxCounter = 100000;

} // namespace

QString defaultAutoSaveDir()
{
    return QDir::currentPath() + QStringLiteral("/data/autosave");
}

QString autoSaveStem(const QString& prefix, const QDateTime& time)
{
    return prefix + QLocale::c().toString(time, QStringLiteral("yyMMddhhmmsszzz"));
}

QString autoSaveCandidate(const QString& dir, const QString& stem, int counter)
{
    // Joined, not substituted: a directory or prefix may hold "%1" itself.
    QString name = dir + QLatin1Char('/') + stem;
    if (counter != 0)
        name += QLatin1Char('_') + QString::number(counter);
    return name + QLatin1String(".vdf");
}

QString reserveAutoSaveFile(const QString& dir, const QString& stem, QString* error, QString* triedName)
{
    QString name;
    for (int counter = 0; counter < maxCounter; ++counter) {
        name = autoSaveCandidate(dir, stem, counter);
        QFile file(name);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return name;
        // Taken (by an earlier autosave or anything else): try the next.
        if (QFileInfo::exists(name) || QFileInfo(name).isSymLink())
            continue;
        if (error)
            *error = file.errorString();
        if (triedName)
            *triedName = name;
        return QString();
    }
    if (error)
        *error = QStringLiteral("Every name is taken");
    if (triedName)
        *triedName = name;
    return QString();
}
