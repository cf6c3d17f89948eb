#pragma once
// The soak's check of autosave files: every file is read back through the
// program's own readers (the open command's check and the native block
// decoder), and a sample is compared with the trace store it was written
// from.

#include <QString>
#include <QStringList>

class TraceStore;

struct AutoSaveFileReport
{
    bool readable = false;
    QString reason;     // why the file was refused
    quint32 stored = 0; // traces in the file
    quint32 avgCount = 0;
    quint32 yLength = 0;
    quint32 xLength = 0;
};

// Reads one autosave file back as the open command would.
AutoSaveFileReport readAutoSaveFile(const QString& fileName);

// Whether the file holds exactly what the store holds: the same dimensions,
// number of traces, acquisition count and newest trace. Empty when it does,
// otherwise what differs.
QString compareWithStore(const QString& fileName, const TraceStore& store);

// The autosave files in `dir`, oldest name first.
QStringList autoSaveFiles(const QString& dir);
