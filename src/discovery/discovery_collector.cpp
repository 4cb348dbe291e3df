// SPDX-License-Identifier: GPL-3.0-or-later
#include "discovery/discovery_collector.h"

#include "discovery/discovery_messages.h"

// Only these two message numbers become reports; any other number is dropped. For
// WM_DISCOVERY_EVENT, wParam becomes the report's failure code.
void DiscoveryCollector::PostOwnerMessage(uint32_t nMessage, uintptr_t wParam)
{
    if (nMessage == WM_REFRESH_LIST)
        Push({ReportKind::Refresh, 0, std::nullopt});
    else if (nMessage == WM_DISCOVERY_EVENT)
        Push({ReportKind::WorkerFailure, static_cast<int>(wParam), std::nullopt});
}

void DiscoveryCollector::PostSearchReply(std::unique_ptr<DeviceRecord> record)
{
    // The record is copied into the report, and the unique_ptr frees its own copy on return.
    // record must not be null, since it is dereferenced.
    Push({ReportKind::SearchReply, DISCOVERY_EVENT_SEARCH_REPLY, *record});
}

void DiscoveryCollector::PostSetResult(int32_t nResult)
{
    Push({ReportKind::SetResult, nResult, std::nullopt});
}

void DiscoveryCollector::PostSetReply(int32_t nResult, const DeviceRecord& block)
{
    // This shares kind SetResult with PostSetResult. The reader tells them apart by whether record
    // holds a value.
    Push({ReportKind::SetResult, nResult, block});
}

void DiscoveryCollector::PostOnvif(onvif::WsdEvent event, const onvif::OnvifCamera& camera)
{
    DiscoveryReport report{ReportKind::Onvif, 0, std::nullopt};
    report.onvifEvent = event;
    report.onvifCamera = camera;
    Push(std::move(report));
}

void DiscoveryCollector::Push(DiscoveryReport report)
{
    {
        std::lock_guard lock(m_lock);
        m_reports.push_back(std::move(report));
    }
    // Notifying after the lock is released keeps the woken reader from blocking on the mutex at
    // once. notify_one is enough for the single reader.
    m_arrived.notify_one();
}

std::optional<DiscoveryReport> DiscoveryCollector::Next(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(m_lock);
    // wait_until returns the predicate's value at the deadline. After Interrupt the predicate
    // holds even with an empty queue, so the second check returns nothing instead of popping an
    // empty deque. Queued reports are still handed out until the queue is empty.
    if (!m_arrived.wait_until(lock, deadline, [this] { return !m_reports.empty() || m_interrupted; }) ||
        m_reports.empty())
        return std::nullopt;
    DiscoveryReport report = std::move(m_reports.front());
    m_reports.pop_front();
    return report;
}

void DiscoveryCollector::Interrupt()
{
    {
        std::lock_guard lock(m_lock);
        m_interrupted = true;
    }
    // notify_all wakes every waiter in Next, because m_interrupted is never reset.
    m_arrived.notify_all();
}
