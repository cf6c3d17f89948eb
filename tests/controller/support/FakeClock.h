// A clock for tests: sleeps advance time at once instead of waiting, so a 5 s
// lock wait or a 500 ms time-out takes no real time. Installed for the life
// of the object.
#ifndef TEST_FAKECLOCK_H
#define TEST_FAKECLOCK_H

#include "core/Clock.h"

#include <atomic>
#include <mutex>
#include <vector>

class FakeClock final : public rafton::Clock {
public:
    FakeClock() { rafton::setClock(this); }
    ~FakeClock() override { rafton::setClock(nullptr); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    void sleepMs(unsigned ms) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            sleeps_.push_back(ms);
        }
        nowMs_ += ms;
    }
    uint32_t tickMs() override { return static_cast<uint32_t>(nowMs_.load()); }
    std::time_t wallSeconds() override { return static_cast<std::time_t>(epoch_ + nowMs_.load() / 1000); }

    // Time passing without a sleep (a read that takes a while).
    void advanceMs(uint64_t ms) { nowMs_ += ms; }
    uint64_t elapsedMs() const { return nowMs_.load(); }
    std::vector<unsigned> sleeps() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return sleeps_;
    }
    void clearSleeps()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        sleeps_.clear();
    }

private:
    static constexpr std::time_t epoch_ = 1765929600; // 2025-12-17 00:00:00 UTC
    std::atomic<uint64_t> nowMs_{0};
    mutable std::mutex mutex_;
    std::vector<unsigned> sleeps_;
};

#endif
