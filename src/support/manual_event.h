// SPDX-License-Identifier: GPL-3.0-or-later
// A manual-reset event: once set it lets every waiter through until it is
// reset. The delayed-call timer runs while its event is set.
#pragma once

#include <condition_variable>
#include <mutex>

class CManualEvent {
public:
    void Set();
    void Reset();
    // Returns once the event is set (at once when it already is).
    void Wait();

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_bSet = false;
};
