// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/discovery_bridge.h"

#include "discovery/discovery_messages.h"

// Keeps a reference to the events object, so that object must outlive the bridge.
DiscoveryBridge::DiscoveryBridge(IDiscoveryEvents& events, QObject* parent) : QObject(parent), m_events(events) {}

void DiscoveryBridge::PostOwnerMessage(uint32_t nMessage, uintptr_t wParam)
{
    // WM_REFRESH_LIST becomes a refresh and WM_DISCOVERY_EVENT a worker failure carrying wParam as
    // its code; any other message is ignored.
    if (nMessage == WM_REFRESH_LIST)
        Queue({Kind::Refresh, 0, nullptr});
    else if (nMessage == WM_DISCOVERY_EVENT)
        Queue({Kind::WorkerFailure, static_cast<int32_t>(wParam), nullptr});
}

void DiscoveryBridge::PostSearchReply(std::unique_ptr<DeviceRecord> record)
{
    // A null record queues nothing.
    if (record)
        Queue({Kind::Reply, DISCOVERY_EVENT_SEARCH_REPLY, std::move(record)});
}

void DiscoveryBridge::PostSetResult(int32_t nResult)
{
    Queue({Kind::SetResult, nResult, nullptr});
}

void DiscoveryBridge::PostOnvifEvent(onvif::WsdEvent event, const onvif::OnvifCamera& camera)
{
    // The camera is copied into the report, so the listener's object may change after the call.
    Queue({Kind::Onvif, static_cast<int32_t>(event), nullptr, std::make_unique<onvif::OnvifCamera>(camera)});
}

void DiscoveryBridge::DropEarlierReports()
{
    // Reports queued before this keep the old generation and are skipped in Deliver, set results
    // excepted.
    m_generation.fetch_add(1);
}

void DiscoveryBridge::Queue(Report report)
{
    bool first = false;
    {
        std::lock_guard lock(m_lock);
        // The generation at queueing time decides in Deliver whether the report is still handed
        // over.
        report.generation = m_generation.load();
        // Only the report that finds the queue empty schedules a Deliver; later ones join that
        // delivery until Deliver swaps the queue out.
        first = m_pending.empty();
        m_pending.push_back(std::move(report));
    }
    // One invocation per burst; dropped with the bridge if it is gone by then.
    if (first)
        QMetaObject::invokeMethod(this, &DiscoveryBridge::Deliver, Qt::QueuedConnection);
}

void DiscoveryBridge::Deliver()
{
    std::vector<Report> reports;
    {
        std::lock_guard lock(m_lock);
        // Swapping empties m_pending, so the next Queue schedules a fresh delivery; the handlers
        // below run with the lock released.
        reports.swap(m_pending);
    }
    for (const Report& report : reports) {
        // Re-read for each report, so a DropEarlierReports made by a handler drops the rest of
        // this batch.
        if (report.generation != m_generation.load() && report.kind != Kind::SetResult)
            continue;
        switch (report.kind) {
        case Kind::Reply:
            m_events.OnSearchReply(*report.record);
            break;
        case Kind::Refresh:
            m_events.OnRefreshList();
            break;
        case Kind::WorkerFailure:
            m_events.OnWorkerFailure(report.code);
            break;
        case Kind::SetResult:
            m_events.OnSetResult(report.code);
            break;
        case Kind::Onvif:
            m_events.OnOnvifEvent(static_cast<onvif::WsdEvent>(report.code), *report.onvif);
            break;
        }
    }
}
