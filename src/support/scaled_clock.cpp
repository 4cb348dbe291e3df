// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/scaled_clock.h"

#include <algorithm>
#include <thread>

#include "support/wake_flag.h"

// A scale of 0 is raised to 1, so RealDuration never divides by zero.
ScaledClock::ScaledClock(uint32_t scale, uint32_t start)
    : m_base(std::chrono::steady_clock::now()), m_baseTicks(start), m_scale(std::max<uint32_t>(scale, 1))
{
}

uint64_t ScaledClock::TicksLocked(std::chrono::steady_clock::time_point now) const
{
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now - m_base).count();
    // Elapsed real microseconds times the scale, divided by 1000, gives clock milliseconds: 2500
    // µs at scale 4 adds 10 ticks to m_baseTicks.
    return m_baseTicks + static_cast<uint64_t>(micros) * m_scale / 1000;
}

uint32_t ScaledClock::TickCount()
{
    std::lock_guard lock(m_lock);
    // The cast keeps the low 32 bits, so the count wraps after 2^32 ticks.
    return static_cast<uint32_t>(TicksLocked(std::chrono::steady_clock::now()));
}

std::chrono::microseconds ScaledClock::RealDuration(uint32_t ms)
{
    std::lock_guard lock(m_lock);
    // Clock milliseconds to real time, rounded down: 100 ms at scale 4 is 25000 µs.
    return std::chrono::microseconds(static_cast<uint64_t>(ms) * 1000 / m_scale);
}

void ScaledClock::Sleep(uint32_t ms)
{
    std::this_thread::sleep_for(RealDuration(ms));
}

void ScaledClock::SleepUnlessWoken(uint32_t ms, WakeFlag& wake)
{
    wake.WaitFor(RealDuration(ms));
}

void ScaledClock::SetScale(uint32_t scale)
{
    std::lock_guard lock(m_lock);
    const auto now = std::chrono::steady_clock::now();
    // The ticks so far are folded into m_baseTicks before the new scale applies, so TickCount does
    // not jump at the change.
    m_baseTicks = TicksLocked(now);
    m_base = now;
    m_scale = std::max<uint32_t>(scale, 1);
}
