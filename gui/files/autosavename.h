#pragma once
// Names of autosave files: "<directory>/<prefix><time>.vdf", the time being
// the local time of the acquisition as "yyMMddhhmmsszzz" in the C locale's
// digits. A name already taken gets "_<n>" before ".vdf" (n = 1, 2, ...):
// acquisitions faster than a millisecond apart, or a clock set back, never
// replace an earlier autosave file.

#include <QString>

#include <functional>

class QDateTime;

// "<working directory>/data/autosave": where autosave goes when no
// directory is set.
QString defaultAutoSaveDir();

// The prefix and the time.
QString autoSaveStem(const QString& prefix, const QDateTime& time);

// "<dir>/<stem>.vdf" for counter 0, "<dir>/<stem>_<counter>.vdf" after.
QString autoSaveCandidate(const QString& dir, const QString& stem, int counter);

// Gives a whole new file the first free name among the candidates through
// `giveName` (0, or the system's error number: EEXIST when the name is
// taken, and the next is tried) and returns that name. Null when a name was
// refused for another reason: `error` then holds the reason and `triedName`
// the name tried.
QString takeFreeAutoSaveName(const std::function<int(const QString& name)>& giveName, const QString& dir,
                             const QString& stem, QString* error, QString* triedName);
