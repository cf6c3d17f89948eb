/*
 * Works out dialog heights by integer arithmetic, keeping no state between calls.
 */
#include "optionspanelheight.h"

#include <algorithm>

namespace optionspanelheight {

int shown(int height, int panel, int tallest)
{
    // A dialog already taller than `tallest` keeps its height: 900 against 800 stays 900.
    return std::max(height, std::min(height + panel, tallest));
}

int hidden(int height, int panel, int added)
{
    return height - (added >= 0 ? added : panel);
}

int fitted(int height, int tallest)
{
    return std::min(height, tallest);
}

} // namespace optionspanelheight
