// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/manual_clock.h"

#include <chrono>

#include "support/wake_flag.h"

ManualClock::ManualClock(uint32_t start, int sleepers) : m_start(start), m_expectedSleepers(sleepers) {}

uint32_t ManualClock::TickCount()
{
    std::lock_guard lock(m_lock);
    // The sum is cut to 32 bits, so the tick count wraps like a real one: start 0xFFFFFF00 plus
    // 0x200 elapsed reads 0x100.
    return static_cast<uint32_t>(m_start + m_elapsed);
}

uint64_t ManualClock::SleepCount()
{
    std::lock_guard lock(m_lock);
    return m_sleepCount;
}

uint64_t ManualClock::Elapsed()
{
    std::lock_guard lock(m_lock);
    return m_elapsed;
}

void ManualClock::Sleep(uint32_t ms)
{
    std::unique_lock lock(m_lock);
    SleepLocked(lock, ms, nullptr);
}

void ManualClock::SleepUnlessWoken(uint32_t ms, WakeFlag& wake)
{
    std::unique_lock lock(m_lock);
    SleepLocked(lock, ms, &wake);
    wake.WaitFor(std::chrono::microseconds(0));  // lowers it
}

void ManualClock::SleepLocked(std::unique_lock<std::mutex>& lock, uint32_t ms, WakeFlag* wake)
{
    // A zero-millisecond sleep is due at once, so it still counts and registers but its wait ends
    // immediately without holding time back.
    const uint64_t due = m_elapsed + ms;
    ++m_sleepCount;
    if (m_released) {
        m_elapsed = due;
        return;
    }
    // A multimap, so two sleepers due at the same millisecond are both kept.
    auto entry = m_sleepers.emplace(due, wake);
    // Wakes AdvanceTo so it rechecks whether every expected sleeper is now asleep.
    m_changed.notify_all();
    const auto woken = [&] { return m_released || m_elapsed >= due || (wake && wake->IsRaised()); };
    // Raising the flag does not notify this clock: look at it every millisecond.
    // Meanwhile the sleeper does not count as asleep, so time stands still.
    while (!woken())
        m_changed.wait_for(lock, std::chrono::milliseconds(1));
    m_sleepers.erase(entry);
    // Tells AdvanceTo that this sleeper has left, so it waits for the thread to sleep again before
    // moving time further.
    m_changed.notify_all();
}

bool ManualClock::AllAsleepLocked() const
{
    if (static_cast<int>(m_sleepers.size()) != m_expectedSleepers)
        return false;
    for (const auto& [due, wake] : m_sleepers) {
        if (wake && wake->IsRaised())
            return false;  // woken, about to run
    }
    // The map is ordered by due time, so the first entry is the earliest sleeper.
    return m_sleepers.begin()->first > m_elapsed;  // nobody due but not yet woken
}

bool ManualClock::AdvanceTo(uint64_t elapsed)
{
    std::unique_lock lock(m_lock);
    for (;;) {
        // Waits up to 5 real seconds for all expected sleepers to be asleep.
        if (!m_changed.wait_for(lock, std::chrono::seconds(5), [this] { return AllAsleepLocked(); }))
            return false;
        const uint64_t next = m_sleepers.begin()->first;
        if (next > elapsed) {
            // The max keeps time from running backwards: with elapsed 100, AdvanceTo(50) leaves it
            // at 100.
            m_elapsed = std::max(m_elapsed, elapsed);
            return true;
        }
        // Time jumps to each due time in turn: with sleepers due at 10 and 30, AdvanceTo(25) stops
        // at 10, waits for that thread to sleep again, and then ends at 25 if nothing else falls
        // due first.
        m_elapsed = next;
        m_changed.notify_all();
    }
}

bool ManualClock::AdvanceBy(uint64_t ms)
{
    // Elapsed takes the lock and releases it before AdvanceTo takes it again.
    return AdvanceTo(Elapsed() + ms);
}

void ManualClock::Release()
{
    std::lock_guard lock(m_lock);
    m_released = true;
    m_changed.notify_all();
}
