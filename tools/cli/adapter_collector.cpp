// SPDX-License-Identifier: GPL-3.0-or-later
#include "adapter_collector.h"

#include "discovery/discovery_messages.h"

// Only the refresh message becomes a report. Any other owner message is dropped, and wParam is
// never read.
void AdapterCollector::PostOwnerMessage(uint32_t message, uintptr_t)
{
    if (message == WM_REFRESH_LIST)
        Push({AdapterReport::Kind::Refresh, 0, std::nullopt, {}});
}

void AdapterCollector::PostAdapterReply(std::unique_ptr<DeviceRecord> record, const DiscoveryAdapter& adapter)
{
    // The record is copied out of the unique_ptr into the report, so the pointer must not be null;
    // the caller's record is freed when the pointer goes out of scope on return.
    Push({AdapterReport::Kind::Reply, 0, *record, adapter});
}

void AdapterCollector::PostAdapterSetReply(int32_t, const DeviceRecord&, const DiscoveryAdapter&)
{
    // The listing sends no set request.
}

void AdapterCollector::PostAdapterFailure(const DiscoveryAdapter& adapter, int code)
{
    Push({AdapterReport::Kind::Failure, code, std::nullopt, adapter});
}

void AdapterCollector::PostAdapterChange(bool up, const DiscoveryAdapter& adapter)
{
    Push({up ? AdapterReport::Kind::AdapterUp : AdapterReport::Kind::AdapterDown, 0, std::nullopt, adapter});
}

void AdapterCollector::PostOnvif(onvif::WsdEvent event, const onvif::OnvifCamera& camera,
                                 const DiscoveryAdapter& adapter)
{
    AdapterReport report{AdapterReport::Kind::Onvif, 0, std::nullopt, adapter};
    report.onvifEvent = event;
    report.onvifCamera = camera;
    Push(std::move(report));
}

// Reports leave Next in the order they were pushed, from whichever threads push them.
void AdapterCollector::Push(AdapterReport report)
{
    {
        std::lock_guard lock(m_lock);
        m_reports.push_back(std::move(report));
    }
    // The notify comes after the lock is released, so the woken reader can take the lock at once.
    m_arrived.notify_one();
}

std::optional<AdapterReport> AdapterCollector::Next(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(m_lock);
    // Nothing comes back on timeout, or when Interrupt woke the wait with an empty queue. Reports
    // already queued before or after Interrupt are still handed out, one per call, until the queue
    // is empty.
    if (!m_arrived.wait_until(lock, deadline, [this] { return !m_reports.empty() || m_interrupted; }) ||
        m_reports.empty())
        return std::nullopt;
    AdapterReport report = std::move(m_reports.front());
    m_reports.pop_front();
    return report;
}

void AdapterCollector::Interrupt()
{
    {
        std::lock_guard lock(m_lock);
        // The flag is set under the lock so a reader between its predicate check and its wait
        // cannot miss it. notify_all wakes every waiter because the flag stays set.
        m_interrupted = true;
    }
    m_arrived.notify_all();
}
