#include "autosavename.h"

#include <QDateTime>
#include <QDir>
#include <QLocale>

#include <cerrno>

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

QString takeFreeAutoSaveName(const std::function<int(const QString& name)>& giveName, const QString& dir,
                             const QString& stem, QString* error, QString* triedName)
{
    QString name;
    for (int counter = 0; counter < maxCounter; ++counter) {
        name = autoSaveCandidate(dir, stem, counter);
        const int refused = giveName(name);
        if (refused == 0)
            return name;
        // Taken (by an earlier autosave or anything else): try the next.
        if (refused == EEXIST)
            continue;
        if (error)
            *error = qt_error_string(refused);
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
