// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/wake_flag.h"

void WakeFlag::Raise()
{
    {
        std::lock_guard lock(m_lock);
        m_bRaised = true;
    }
    m_raised.notify_all();
}

bool WakeFlag::IsRaised()
{
    std::lock_guard lock(m_lock);
    return m_bRaised;
}

bool WakeFlag::WaitFor(std::chrono::microseconds timeout)
{
    std::unique_lock lock(m_lock);
    const bool raised = m_raised.wait_for(lock, timeout, [this] { return m_bRaised; });
    // Lowered whether raised or timed out, so each Raise ends one wait; a Raise that came before
    // the wait makes it return at once.
    m_bRaised = false;
    return raised;
}
