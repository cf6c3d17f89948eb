#pragma once

#include <QString>

// Texts of the main window's status bar, from the controller's scan
// resources and progress. Numbers are written in the C locale.
namespace statustexts {

// Texts the labels show before their first update.
inline const QString IDLE = QStringLiteral("Idle");
inline const QString SCAN_NO_INITIAL = QStringLiteral("Scan No.     0");
inline const QString MEMORY_UNKNOWN = QStringLiteral("Memory     -");
inline const QString TSCAN_UNKNOWN = QStringLiteral("Tscan     -");
inline const QString FSWEEP_UNKNOWN = QStringLiteral("Fsweep     -");
inline const QString FSYNC_UNKNOWN = QStringLiteral("Fsync     -");
inline const QString NOT_CONNECTED = QStringLiteral("Not connected");
inline const QString CONNECTED = QStringLiteral("<font color=\"#060\">Connected");

// "Scan No. %1": acquisitions in the plot's average.
QString scanNumber(int avgCount);

// Memory of one acquisition: 8 bytes a sample, in B, KB, MB, GB or TB
// (steps of 1024), truncated to a whole number. Negative: no estimate.
QString memory(long samples);

// Duration of one acquisition, or of the whole run when runCount is above 0:
// "1h 2m", "5m 0s", "7s" above one second, else milliseconds or
// microseconds. Negative: no estimate.
QString scanTime(double acquisitionSeconds, int runCount);

// Sweep frequency in Hz, KHz ... THz with 3 decimals; below 1 Hz in
// 3 significant digits. Negative or not a number: no estimate.
QString sweepFrequency(double hertz);

// Sync frequency in Hz, KHz, MHz or GHz with 3 decimals, or the lock state
// the controller reports as -1 (no estimate), -2 (too low), -3 (too high)
// and -4 (unknown), the last three in violet (rich text).
QString syncFrequency(double hertz);

// The state label while a scan runs, and whether the countdown it shows
// needs a refresh once a second.
struct ProgressView {
    QString state;
    bool countdown = false;
};

// percent, acquisitionSeconds and elapsedSeconds are the controller's
// progress of the current acquisition; scanCount the acquisitions of the run
// already taken; runCount the acquisitions the run asks for (0: no limit).
// Runs shorter than 5 s show no progress; longer ones show the run's
// percentage and the time left as hh:mm:ss. A run that has taken its count
// already goes on until Stop and shows the current acquisition alone, like
// a continuous run.
ProgressView progress(bool scanning, int percent, double acquisitionSeconds, int elapsedSeconds, int scanCount,
                      int runCount);

} // namespace statustexts
