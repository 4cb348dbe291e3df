// SPDX-License-Identifier: GPL-3.0-or-later
// The millisecond tick count and sleeping, behind an interface so that threads
// whose behaviour depends on time can run on a scripted clock in tests.
#pragma once

#include <cstdint>

class WakeFlag;

class IClock {
public:
    virtual ~IClock() = default;
    // Milliseconds since an arbitrary start; wraps around like a 32-bit counter.
    virtual uint32_t TickCount() = 0;
    virtual void Sleep(uint32_t ms) = 0;
    // Sleeps up to ms, or less once wake is raised; the flag is lowered again
    // before it returns.
    virtual void SleepUnlessWoken(uint32_t ms, WakeFlag& wake) = 0;
};

// The real clock (monotonic), shared by the whole program.
IClock& SystemClock();
