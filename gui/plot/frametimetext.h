#pragma once

#include <QString>

// The label of the time frame shown, for its time in microseconds: below
// 1 us in nanoseconds, below 1000 us in microseconds, else in milliseconds,
// with two decimals.
QString frameTimeText(double microseconds);
