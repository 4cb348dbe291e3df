// SPDX-License-Identifier: GPL-3.0-or-later
#include "discovery/update_thread.h"

#include <chrono>
#include <system_error>

#include "discovery/discovery_messages.h"
#include "support/trace.h"

namespace {

// Tick counts wrap every 49.7 days; comparing by difference keeps the period
// across the wrap instead of searching on every pass until the count catches up.
bool IsBefore(uint32_t a, uint32_t b)
{
    return static_cast<int32_t>(a - b) < 0;
}

}  // namespace

CUpdateThread::CUpdateThread(IClock& clock) : m_clock(clock) {}

CUpdateThread::~CUpdateThread()
{
    StopWorker();
}

bool CUpdateThread::Start(IUpdateOwner* pOwner, IDiscoverySender* pEngine)
{
    if (m_hThread.joinable())
        return false;
    m_pOwner = pOwner;
    m_pEngine = pEngine;
    m_bExit = 0;
    m_nSetsSent = 0;
    m_queue.Clear();
    m_wake.WaitFor(std::chrono::microseconds(0));  // nothing left from an earlier run
    {
        std::lock_guard lock(m_endLock);
        m_bEnded = false;
    }
    try {
        m_hThread = std::thread(UpdateThreadProc, this);
    } catch (const std::system_error&) {
        // No thread could be had (limits, memory): the owner reports it.
        std::lock_guard lock(m_endLock);
        m_bEnded = true;
        return false;
    }
    return true;
}

void CUpdateThread::StopWorker()
{
    if (!m_hThread.joinable())
        return;
    m_bExit = 1;
    std::unique_lock lock(m_endLock);
    while (!m_bEnded) {
        m_queue.Post(Message{WM_QUIT_MESSAGE, nullptr, {}});
        m_wake.Raise();
        m_ended.wait_for(lock, std::chrono::milliseconds(100));
    }
    lock.unlock();
    m_hThread.join();
    // Set requests that never went out are freed here.
    m_queue.Clear();
}

bool CUpdateThread::PostThreadMessage(uint32_t nMessage, std::unique_ptr<DeviceRecord> pRecord, SetTarget target)
{
    if (!m_hThread.joinable() || m_bExit)
        return false;
    m_queue.Post(Message{nMessage, std::move(pRecord), std::move(target)});
    m_wake.Raise();
    return true;
}

int CUpdateThread::UpdateThreadProc(CUpdateThread* self)
{
    self->Run();
    TraceMsg("\n exit update thread");
    {
        std::lock_guard lock(self->m_endLock);
        self->m_bEnded = true;
    }
    self->m_ended.notify_all();
    return 0;
}

void CUpdateThread::Run()
{
    uint32_t due = m_clock.TickCount();  // the first search goes out at once
    uint32_t previous = due;
    int searches = 0;                     // successful searches since the last refresh request

    while (!m_bExit) {
        if (std::optional<Message> message = m_queue.TakeOne()) {
            if (message->nMessage == WM_QUIT_MESSAGE)
                break;
            if (message->nMessage == WM_SEARCH_NOW) {
                due = previous;
                searches = 1;
            } else if (message->nMessage == WM_SEND_SET && message->pRecord && m_pEngine) {
                // A stop asked meanwhile wins: its owner reports nothing sent.
                if (m_bExit)
                    break;
                const int sent = m_pEngine->SendSet(*message->pRecord, message->target);
                message->pRecord.reset();
                if (sent)
                    ++m_nSetsSent;
                if (!sent && m_pOwner)
                    m_pOwner->PostOwnerMessage(WM_DISCOVERY_EVENT, 2);
                due = previous;
                searches = 1;
                // Requests handed over together leave together; the search
                // after them serves every camera asked.
                if (!m_queue.Empty())
                    continue;
            }
        }

        const uint32_t now = m_clock.TickCount();
        previous = now;
        if (IsBefore(now, due)) {
            // Nothing to do before the next search unless a message comes:
            // sleep until then, so an idle worker costs one wake-up a search.
            // A pass takes one message; more waiting need no sleep.
            if (m_queue.Empty())
                m_clock.SleepUnlessWoken(due - now, m_wake);
            continue;
        }
        if (m_pEngine && m_pOwner) {
            const int result = m_pEngine->Search();
            if (result != 0) {
                m_pOwner->PostOwnerMessage(WM_DISCOVERY_EVENT, static_cast<uintptr_t>(result));
            } else if (++searches >= 2) {
                // Replies to this search arrive meanwhile.
                m_clock.Sleep(UPDATE_REFRESH_DELAY_MS);
                searches = 0;
                m_pOwner->PostOwnerMessage(WM_REFRESH_LIST, 0);
            }
        }
        due = now + UPDATE_SEARCH_PERIOD_MS;
    }
}
