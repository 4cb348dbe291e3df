#include "common/manual_clock.h"

#include <chrono>

ManualClock::ManualClock(uint32_t start, int sleepers) : m_start(start), m_expectedSleepers(sleepers) {}

uint32_t ManualClock::TickCount()
{
    std::lock_guard lock(m_lock);
    return static_cast<uint32_t>(m_start + m_elapsed);
}

uint64_t ManualClock::Elapsed()
{
    std::lock_guard lock(m_lock);
    return m_elapsed;
}

void ManualClock::Sleep(uint32_t ms)
{
    std::unique_lock lock(m_lock);
    const uint64_t due = m_elapsed + ms;
    if (m_released) {
        m_elapsed = due;
        return;
    }
    auto entry = m_sleepers.emplace(due, 0);
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return m_released || m_elapsed >= due; });
    m_sleepers.erase(entry);
    m_changed.notify_all();
}

bool ManualClock::AllAsleepLocked() const
{
    if (static_cast<int>(m_sleepers.size()) != m_expectedSleepers)
        return false;
    return m_sleepers.begin()->first > m_elapsed;  // nobody due but not yet woken
}

bool ManualClock::AdvanceTo(uint64_t elapsed)
{
    std::unique_lock lock(m_lock);
    for (;;) {
        if (!m_changed.wait_for(lock, std::chrono::seconds(5), [this] { return AllAsleepLocked(); }))
            return false;
        const uint64_t next = m_sleepers.begin()->first;
        if (next > elapsed) {
            m_elapsed = std::max(m_elapsed, elapsed);
            return true;
        }
        m_elapsed = next;
        m_changed.notify_all();
    }
}

bool ManualClock::AdvanceBy(uint64_t ms)
{
    return AdvanceTo(Elapsed() + ms);
}

void ManualClock::Release()
{
    std::lock_guard lock(m_lock);
    m_released = true;
    m_changed.notify_all();
}
