/*
 * Turns a range's full scale into button text and the buttons' checked states into a range index.
 */
#include "rangebuttons.h"

namespace rangebuttons {

QString label(double fullScaleAmperes)
{
    // 0.0024 A gives "2400"; a full 1 A would read "1e+06".
    return QString::number(fullScaleAmperes * 1000000.0, 'g', 6);
}

unsigned measuringRange(bool button0, bool button1, bool button2)
{
    if (button0)
        return 0;
    if (button1)
        return 1;
    if (button2)
        return 2;
    return 3;
}

} // namespace rangebuttons
