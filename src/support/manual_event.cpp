// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/manual_event.h"

void CManualEvent::Set()
{
    {
        std::lock_guard lock(m_lock);
        m_bSet = true;
    }
    // Notifies after the lock is released, so woken waiters do not block on it at once.
    m_changed.notify_all();
}

void CManualEvent::Reset()
{
    std::lock_guard lock(m_lock);
    m_bSet = false;
}

void CManualEvent::Wait()
{
    std::unique_lock lock(m_lock);
    // The predicate sends spurious wakeups back to waiting and returns at once when already set.
    m_changed.wait(lock, [this] { return m_bSet; });
}
