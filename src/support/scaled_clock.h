// SPDX-License-Identifier: GPL-3.0-or-later
// A clock that runs a settable number of times faster than real time, so that
// upgrade jobs whose waits last tens of seconds can run in milliseconds in
// tests, benchmarks and demonstrations. The product uses SystemClock().
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>

#include "support/clock.h"

class ScaledClock final : public IClock {
public:
    // scale: clock milliseconds per real millisecond (at least 1).
    explicit ScaledClock(uint32_t scale = 1, uint32_t start = 0);

    uint32_t TickCount() override;
    void Sleep(uint32_t ms) override;
    void SleepUnlessWoken(uint32_t ms, WakeFlag& wake) override;

    // From now on the clock runs at the new speed; the time so far is kept.
    void SetScale(uint32_t scale);

private:
    std::chrono::microseconds RealDuration(uint32_t ms);
    uint64_t TicksLocked(std::chrono::steady_clock::time_point now) const;

    std::mutex m_lock;
    std::chrono::steady_clock::time_point m_base;
    uint64_t m_baseTicks;
    uint32_t m_scale;
};
