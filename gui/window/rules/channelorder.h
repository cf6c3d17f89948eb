#pragma once

#include <array>
#include <utility>

// The window names the three output channels grid 2, collector and grid 1
// (prefixes va, vb, vc) and passes every three-value array in that order.
// The controller calls them a, b and c. On the second hardware variant the
// controller's channel a is grid 1 and its c is grid 2, so the first and third
// values, and the channel indexes 0 and 2, change places.
namespace channelorder {

enum WindowChannel { GridTwo = 0, Collector = 1, GridOne = 2 };

// Index of a window channel among the controller's channels, and back (the
// exchange is its own inverse). Anything but 0 and 2 passes unchanged, so
// "no channel" (-1) stays -1.
constexpr int controllerChannel(int windowChannel, bool secondVariant)
{
    if (!secondVariant)
        return windowChannel;
    return windowChannel == 0 ? 2 : windowChannel == 2 ? 0 : windowChannel;
}

template <class T>
std::array<T, 3> toControllerOrder(std::array<T, 3> values, bool secondVariant)
{
    if (secondVariant)
        std::swap(values[0], values[2]);
    return values;
}

template <class T>
std::array<T, 3> toWindowOrder(std::array<T, 3> values, bool secondVariant)
{
    return toControllerOrder(values, secondVariant);
}

} // namespace channelorder
