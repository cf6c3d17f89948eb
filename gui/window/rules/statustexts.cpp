/*
 * Turns scan figures into short status texts, each function working from its arguments alone.
 * Negative sizes, times and sweep frequencies give fixed texts before any scaling; other values
 * are scaled to a unit prefix or split into hours, minutes and seconds. The flag beside the
 * progress text is true just where that text carries a percentage and a time left.
 */
#include "statustexts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace statustexts {

namespace {

const QString VIOLET = QStringLiteral("<font color=\"#60c\">");

QString whole(double value)
{
    return QString::number(value, 'f', 0);
}

// Pads but never cuts: 7 gives "07", 100 stays "100".
QString twoDigits(double value)
{
    return QStringLiteral("%1").arg(whole(value), 2, QLatin1Char('0'));
}

} // namespace

QString scanNumber(int avgCount)
{
    return QStringLiteral("Scan No. %1").arg(avgCount);
}

QString memory(long samples)
{
    if (samples < 0)
        return MEMORY_UNKNOWN;
    static const char prefixes[] = {' ', 'K', 'M', 'G', 'T'};
    // Each sample counts as eight bytes: 1000 samples are 8000 bytes, or 7.8 after one division by
    // 1024, shown as "7 KB".
    double value = double(samples) * 8.0;
    int prefix = 0;
    while (value > 999.0 && prefix < 4) {
        value /= 1024.0;
        ++prefix;
    }
    return QStringLiteral("Memory %1 %2B").arg(whole(std::trunc(value))).arg(QLatin1Char(prefixes[prefix]));
}

QString scanTime(double acquisitionSeconds, int runCount)
{
    if (acquisitionSeconds < 0.0)
        return TSCAN_UNKNOWN;
    // A run count of zero or less leaves the time of one acquisition.
    const double t = runCount > 0 ? acquisitionSeconds * runCount : acquisitionSeconds;
    if (t > 1.0) {
        // Dropping the fraction first keeps the parts consistent: 3725.9 gives 1 h, 2 min and 5 s,
        // shown as "1h 2m".
        const double s = std::trunc(t);
        const double h = std::trunc(s / 3600.0);
        const double m = std::trunc(std::fmod(s, 3600.0) / 60.0);
        const double sec = std::fmod(s, 60.0);
        if (h != 0.0)
            return QStringLiteral("Tscan %1h %2m").arg(whole(h), whole(m));
        if (m != 0.0)
            return QStringLiteral("Tscan %1m %2s").arg(whole(m), whole(sec));
        return QStringLiteral("Tscan %1s").arg(whole(sec));
    }
    const double ms = t * 1000.0;
    if (ms > 1.0)
        return QStringLiteral("Tscan %1ms").arg(QString::number(ms, 'g', 6));
    return QStringLiteral("Tscan %1us").arg(QString::number(ms * 1000.0, 'g', 6));
}

QString sweepFrequency(double hertz)
{
    // NaN fails every comparison, so without its own test it would reach the scaled text at the
    // end.
    if (hertz < 0.0 || std::isnan(hertz))
        return FSWEEP_UNKNOWN;
    if (hertz < 1.0)
        return QStringLiteral("Fsweep %1 Hz").arg(QString::number(hertz, 'G', 3));
    static const char prefixes[] = {' ', 'K', 'M', 'G', 'T'};
    int prefix = 0;
    // The bound on prefix keeps the index inside the table even for an infinite frequency.
    while (prefix < 4 && hertz > 999.0) {
        hertz /= 1000.0;
        ++prefix;
    }
    return QStringLiteral("Fsweep %1 %2Hz").arg(QString::number(hertz, 'f', 3)).arg(QLatin1Char(prefixes[prefix]));
}

QString syncFrequency(double hertz)
{
    // The codes -1 to -4 are whole numbers that a double holds exactly, so comparing with == is
    // reliable.
    if (hertz == -1.0)
        return FSYNC_UNKNOWN;
    if (hertz == -2.0)
        return QStringLiteral("Fsync    ") + VIOLET + QStringLiteral(" TOO LOW");
    if (hertz == -3.0)
        return QStringLiteral("Fsync    ") + VIOLET + QStringLiteral("TOO HIGH");
    if (hertz == -4.0)
        return QStringLiteral("Fsync  ") + VIOLET + QStringLiteral("UNKNOWN");
    static const char prefixes[] = {' ', 'K', 'M', 'G'};
    int prefix = 0;
    while (prefix < 3 && hertz > 999.0) {
        hertz /= 1000.0;
        ++prefix;
    }
    return QStringLiteral("Fsync %1 %2Hz").arg(QString::number(hertz, 'f', 3)).arg(QLatin1Char(prefixes[prefix]));
}

ProgressView progress(bool scanning, int percent, double acquisitionSeconds, int elapsedSeconds, int scanCount,
                      int runCount)
{
    if (!scanning)
        return {IDLE, false};
    // At 0 % and 100 % no acquisition is under way: the controller's elapsed
    // time is still that of the last one.
    double elapsed = (percent == 0 || percent == 100) ? 0.0 : double(elapsedSeconds);
    // Sweeps the unit had to repeat bring the controller's share of the
    // current acquisition above 100.
    const int current = std::min(percent, 100);
    int64_t shown = current;
    double total = acquisitionSeconds;
    // A run whose count is already passed (the count lowered during the run,
    // or a data file opened with a smaller one) goes on until Stop: it is
    // shown as a continuous run, never above 100 %.
    if (runCount > 0 && scanCount < runCount) {
        // Each finished scan counts as 100: with 2 of 5 done and the third at 50 %, 250 / 5 gives
        // 50 %. The 64-bit product cannot overflow for any int count.
        shown = (int64_t(scanCount) * 100 + current) / runCount;
        elapsed += std::trunc(acquisitionSeconds * scanCount);
        total = acquisitionSeconds * runCount;
    }
    // A negative, unknown acquisition time also ends here, so no time left is derived from it.
    if (total < 5.0)
        return {QStringLiteral("Scan Running..."), false};
    // An acquisition that outlasts its estimate shows zero time left, not a negative one.
    const double left = std::max(0.0, std::trunc(total - elapsed));
    const double h = std::trunc(left / 3600.0);
    const double m = std::trunc(std::fmod(left, 3600.0) / 60.0);
    const double s = std::fmod(left, 60.0);
    return {QStringLiteral("Scan Running...   Progress %1%   Time Left %2:%3:%4")
                .arg(twoDigits(double(shown)), twoDigits(h), twoDigits(m), twoDigits(s)),
            true};
}

} // namespace statustexts
