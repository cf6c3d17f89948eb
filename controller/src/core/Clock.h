// The controller's waits and time-outs: a millisecond sleep, a millisecond
// tick and wall-clock seconds. They go through one replaceable clock so that
// tests of long waits (relay settling, lock time-outs) take no real time.
#ifndef RAFTON_CLOCK_H
#define RAFTON_CLOCK_H

#include <cstdint>
#include <ctime>

namespace rafton {

class Clock {
public:
    virtual ~Clock() = default;
    virtual void sleepMs(unsigned ms) = 0;
    virtual uint32_t tickMs() = 0;   // wraps like a 32-bit millisecond tick
    virtual std::time_t wallSeconds() = 0;
};

// The clock in force; the steady system clock unless a test installed another.
Clock& clock();
// Installs clock (not owned) for the controller's waits; nullptr restores the
// system clock.
void setClock(Clock* clock);

inline void sleepMs(unsigned ms) { clock().sleepMs(ms); }
inline uint32_t tickCountMs() { return clock().tickMs(); }
inline std::time_t wallSeconds() { return clock().wallSeconds(); }

} // namespace rafton

#endif
