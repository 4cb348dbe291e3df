// SPDX-License-Identifier: GPL-3.0-or-later
// A scripted clock for threads whose behaviour depends on time: their sleeps
// block until the test moves time forward, so timing is exact and repeatable.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>

#include "support/clock.h"

class ManualClock final : public IClock {
public:
    // sleepers: how many threads use the clock; time only moves while all of
    // them are asleep in it, so nothing runs at a time it should not.
    explicit ManualClock(uint32_t start = 0, int sleepers = 1);

    uint32_t TickCount() override;
    void Sleep(uint32_t ms) override;
    // A raised flag wakes the sleeper at once, without moving time.
    void SleepUnlessWoken(uint32_t ms, WakeFlag& wake) override;

    // How often a thread went to sleep in this clock: a thread that polls shows here.
    uint64_t SleepCount();

    // Milliseconds since construction.
    uint64_t Elapsed();

    // Moves time forward to start + elapsed, waking each sleeper at its due
    // time and waiting until it sleeps again. False if the sleepers did not all
    // come back within a few real seconds (a thread ended or hangs).
    bool AdvanceTo(uint64_t elapsed);
    bool AdvanceBy(uint64_t ms);

    // From now on Sleep returns at once (moving time along), so threads can be
    // stopped without the test driving time.
    void Release();

private:
    bool AllAsleepLocked() const;
    void SleepLocked(std::unique_lock<std::mutex>& lock, uint32_t ms, WakeFlag* wake);

    std::mutex m_lock;
    std::condition_variable m_changed;
    const uint32_t m_start;
    const int m_expectedSleepers;
    uint64_t m_elapsed = 0;
    // due time -> the flag that may wake the sleeper early (null for Sleep)
    std::multimap<uint64_t, WakeFlag*> m_sleepers;
    bool m_released = false;
    uint64_t m_sleepCount = 0;
};
