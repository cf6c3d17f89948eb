/*
 * Supplies the system clock and the atomic pointer through which clock() finds the one in force.
 */
#include "core/Clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace rafton {
namespace {

class SystemClock final : public Clock {
public:
    void sleepMs(unsigned ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    uint32_t tickMs() override
    {
        using namespace std::chrono;
        // Cutting to 32 bits wraps the tick after about 49.7 days; the unsigned difference of two
        // ticks stays right across one wrap.
        return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    std::time_t wallSeconds() override { return std::time(nullptr); }
};

SystemClock systemClock;
std::atomic<Clock*> current{&systemClock};

} // namespace

Clock& clock() { return *current.load(); }

void setClock(Clock* replacement) { current.store(replacement ? replacement : &systemClock); }

} // namespace rafton
