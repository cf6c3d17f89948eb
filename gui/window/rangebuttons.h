#pragma once

#include <QString>

// The four current-range buttons mRangeButton_0 to mRangeButton_3.
namespace rangebuttons {

// Label of a range button: the range's full scale in microamperes, general
// format with up to 6 significant digits ("6", "2400").
QString label(double fullScaleAmperes);

// The measuring range the buttons select: the first checked of buttons 0 to
// 2, else 3.
unsigned measuringRange(bool button0, bool button1, bool button2);

} // namespace rangebuttons
