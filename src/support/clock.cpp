// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/clock.h"

#include <chrono>
#include <thread>

#include "support/wake_flag.h"

namespace {

class SteadyClock final : public IClock {
public:
    uint32_t TickCount() override
    {
        // The cast keeps the low 32 bits of the millisecond count. It therefore wraps about every
        // 49.7 days (2^32 ms), so callers compare ticks by unsigned difference.
        const auto since = std::chrono::steady_clock::now().time_since_epoch();
        return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
    }

    void Sleep(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

    void SleepUnlessWoken(uint32_t ms, WakeFlag& wake) override { wake.WaitFor(std::chrono::milliseconds(ms)); }
};

}  // namespace

IClock& SystemClock()
{
    // A function-local static: built on the first call, with initialization that C++11 makes
    // thread-safe, and shared by every later caller.
    static SteadyClock clock;
    return clock;
}
