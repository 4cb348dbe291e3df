/*
 * Queues discovery notifications and owner messages as reports under one lock, and hands them to a
 * waiting reader one at a time, oldest first. Both entry points feed Push, which may run on
 * another thread and wakes one waiter in Next.
 */
#include "discovery_collector.h"

#include "discovery/discovery_messages.h"

void DiscoveryCollector::OnDiscoveryNotify(int code, const DeviceRecord* record, void* user)
{
    auto* self = static_cast<DiscoveryCollector*>(user);
    // A null user or record drops the notification without queuing anything.
    if (self == nullptr || record == nullptr)
        return;
    DiscoveryReport report{WM_DISCOVERY_EVENT, code, std::nullopt};
    report.record = *record;  // the engine's record lives only during this call
    self->Push(std::move(report));
}

void DiscoveryCollector::PostOwnerMessage(uint32_t nMessage, uintptr_t wParam)
{
    Push({nMessage, static_cast<int>(wParam), std::nullopt});
}

void DiscoveryCollector::Push(DiscoveryReport report)
{
    {
        std::lock_guard lock(m_lock);
        m_reports.push_back(std::move(report));
    }
    m_arrived.notify_one();
}

std::optional<DiscoveryReport> DiscoveryCollector::Next(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(m_lock);
    // The predicate covers spurious wakeups; a timeout with nothing queued yields an empty result,
    // but a report already queued at the deadline is still returned.
    if (!m_arrived.wait_until(lock, deadline, [this] { return !m_reports.empty(); }))
        return std::nullopt;
    DiscoveryReport report = std::move(m_reports.front());
    m_reports.pop_front();
    return report;
}
