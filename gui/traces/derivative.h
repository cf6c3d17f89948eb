#pragma once
// dI/dV of the collector current against the retarding voltage, which is the
// ion energy distribution (IEDF), and the value ranges that the smart axis
// scaling uses. Plain functions over the trace layout of the store: a frame
// of n points is n voltages [V] followed by n currents [A]; its derivative is
// n values, one per sweep point.

#include <QtGlobal>

// Value ranges of one trace and its derivative over every time frame.
struct TraceRanges
{
    double min_U = 0.0;
    double max_U = 0.0;
    double min_I = 0.0;
    double max_I = 0.0;
    double min_dI = 0.0;
    double max_dI = 0.0;
};

// A derivative method: `frames` frames of 2·n doubles in, `frames` frames of
// n doubles out. Returns 1 when computed, 0 when `dst` was filled with zeros
// because the sweep is too short for the method.
using DerivativeFunction = int (*)(const double* src, double* dst, uint n, uint frames);

int derivMethod1(const double* src, double* dst, uint n, uint frames); // backward difference
int derivMethod2(const double* src, double* dst, uint n, uint frames); // central difference
int derivMethod3(const double* src, double* dst, uint n, uint frames); // window, half-width 2
int derivMethod4(const double* src, double* dst, uint n, uint frames); // window, half-width 3
int derivMethod5(const double* src, double* dst, uint n, uint frames); // window, half-width 4

// The method for a `DerivativeMethod` index 0 to 4 ("Method 1" to "Method 5");
// any other index gives the central difference.
DerivativeFunction derivativeForMethod(int method);

// Whether a sweep goes there and back, judged from the voltages of one frame
// by its middle point against both ends.
bool isThereAndBack(const double* U, uint n);

// Where a there-and-back sweep of n points turns: the first point of the way
// back. Every rule that splits such a sweep into halves splits it here.
inline uint sweepTurn(uint n)
{
    return n / 2;
}

// Ranges over frames 0 to xLength-1, points remStart to remStart+usedPoints-1
// of each. Values that are not finite take no part; a quantity without any
// finite value gets 0 to 0. The voltage limits widen to whole volts.
TraceRanges computeTraceRanges(const double* trace, const double* dIdV, uint yLength, uint xLength,
                               uint remStart, uint usedPoints);
