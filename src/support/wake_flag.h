// SPDX-License-Identifier: GPL-3.0-or-later
// A flag one thread raises to cut another thread's timed sleep short, so a
// thread with nothing to do can sleep until its next due time and still react
// at once to a message.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

class WakeFlag {
public:
    void Raise();
    bool IsRaised();
    // Waits until the flag is raised or the time is up; true when raised.
    // Lowers the flag before returning.
    bool WaitFor(std::chrono::microseconds timeout);

private:
    std::mutex m_lock;
    std::condition_variable m_raised;
    bool m_bRaised = false;
};
