// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/delay_func.h"

#include <system_error>

#include "support/trace.h"

CDelayFunc::CDelayFunc(IClock& clock) : m_clock(clock) {}

CDelayFunc::~CDelayFunc()
{
    if (m_hThread.joinable())
        ReleaseTimer();
}

int CDelayFunc::InitTimer()
{
    TraceMsg("\r\n---CDelayFunc::InitTimer---begin---");
    if (m_hThread.joinable())
        return 0;
    if (!m_hEvent)
        m_hEvent = std::make_unique<CManualEvent>();
    m_hEvent->Reset();
    m_bExit = 0;
    try {
        m_hThread = std::thread(ThreadTimer, this);
    } catch (const std::system_error&) {
        return 0;  // the event stays until ReleaseTimer
    }
    TraceMsg("\r\n---CDelayFunc::InitTimer---end-----");
    return 1;
}

void CDelayFunc::StartTimer()
{
    m_bRestart = 1;
    if (m_hEvent)
        m_hEvent->Set();
}

void CDelayFunc::PauseTimer()
{
    m_bRestart = 0;
    if (m_hEvent)
        m_hEvent->Reset();
}

void CDelayFunc::ReleaseTimer()
{
    TraceMsg("\r\n---CDelayFunc::ReleaseTimer---begin1---");
    if (m_hThread.joinable()) {
        TraceMsg("\r\n---CDelayFunc::ReleaseTimer---begin2---");
        m_bExit = 1;
        m_hEvent->Set();  // a paused thread wakes up to see the flag
        m_hThread.join();
    }
    m_hEvent.reset();
    TraceMsg("\r\n---CDelayFunc::ReleaseTimer---end---");
}

int CDelayFunc::ThreadTimer(CDelayFunc* self)
{
    self->ProcessTimer();
    TraceMsg("\r\n---Exit CDelayFunc::ThreadTimer---");
    return 0;
}

void CDelayFunc::ProcessTimer()
{
    uint32_t base = 0;
    while (!m_bExit) {
        m_hEvent->Wait();
        if (m_bExit)
            break;
        const uint32_t now = m_clock.TickCount();
        if (m_bRestart.exchange(0))
            base = now;
        // The unsigned difference keeps the period across the wrap of the count.
        if (now - base < DELAY_PERIOD_MS) {
            m_clock.Sleep(DELAY_POLL_MS);
            continue;
        }
        const DelayCallback callback = m_pfnCallback;
        void* const user = m_pUser;
        if (callback && user && callback(user) != 0)
            return;
        // Measured from the end of the call, so a slow callback never causes a burst.
        base = m_clock.TickCount();
    }
    TraceMsg("\r\n---Break CDelayFunc::ProcessTimer---");
}
