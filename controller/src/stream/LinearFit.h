// Least-squares lines and the search for the linear stretch of a trace.
#ifndef RAFTON_LINEARFIT_H
#define RAFTON_LINEARFIT_H

namespace rafton {

// y = a + b x over n points, by running means (stable for large offsets).
// n = 0 gives a = b = 0; x all equal gives b = 0 and a the mean of y.
void fitLine(const double* x, const double* y, unsigned n, double& a, double& b);
// The same with x_i = x0 + i dx.
void fitLineEven(double x0, double dx, const double* y, unsigned n, double& a, double& b);

// Narrows [start, start + n) to the linear stretch around the mid-level
// crossing of y; leaves n and start = 0 when there is none.
void linearRange(const double* y, int& n, int& start);

} // namespace rafton

#endif
