#pragma once
// Names of autosave files: "<directory>/<prefix><time>.vdf", the time being
// the local time of the acquisition as "yyMMddhhmmsszzz" in the C locale's
// digits. A name already taken gets "_<n>" before ".vdf" (n = 1, 2, ...):
// acquisitions faster than a millisecond apart, or a clock set back, never
// replace an earlier autosave file.

#include <QString>

class QDateTime;

// "<working directory>/data/autosave": where autosave goes when no
// directory is set.
QString defaultAutoSaveDir();

// The prefix and the time.
QString autoSaveStem(const QString& prefix, const QDateTime& time);

// "<dir>/<stem>.vdf" for counter 0, "<dir>/<stem>_<counter>.vdf" after.
QString autoSaveCandidate(const QString& dir, const QString& stem, int counter);

// Creates the first free name among the candidates as an empty file, so no
// other writer can take it, and returns it. Null when a file could not be
// created for a reason other than the name being taken; `error` then holds
// the reason and the name tried.
QString reserveAutoSaveFile(const QString& dir, const QString& stem, QString* error, QString* triedName);
