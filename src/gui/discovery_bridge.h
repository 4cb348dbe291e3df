// SPDX-License-Identifier: GPL-3.0-or-later
// Carries what discovery's threads report to the interface thread: each report
// is queued with its own copy and handed over, in arrival order, by a queued Qt
// invocation; a burst of replies is handed over in one go. Reports of a
// discovery the window has since stopped are dropped on the way.
#pragma once

#include <QObject>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "discovery/discovery_owner.h"
#include "onvif/ws_discovery.h"

// What the interface thread receives. Called on the bridge's thread only.
class IDiscoveryEvents {
public:
    virtual void OnSearchReply(const DeviceRecord& record) = 0;
    virtual void OnRefreshList() = 0;
    // WM_DISCOVERY_EVENT 1 (socket) or 2 (send) from the worker.
    virtual void OnWorkerFailure(int code) = 0;
    virtual void OnSetResult(int32_t result) = 0;
    // WS-Discovery found, changed or lost an ONVIF camera.
    virtual void OnOnvifEvent(onvif::WsdEvent /*event*/, const onvif::OnvifCamera& /*camera*/) {}

protected:
    ~IDiscoveryEvents() = default;
};

class DiscoveryBridge final : public QObject, public IDiscoveryOwner {
    Q_OBJECT

public:
    explicit DiscoveryBridge(IDiscoveryEvents& events, QObject* parent = nullptr);

    // Any thread.
    void PostOwnerMessage(uint32_t nMessage, uintptr_t wParam) override;
    void PostSearchReply(std::unique_ptr<DeviceRecord> record) override;
    void PostSetResult(int32_t nResult) override;
    // Any thread; WS-Discovery's listener. Dropped like search replies.
    void PostOnvifEvent(onvif::WsdEvent event, const onvif::OnvifCamera& camera);

    // Interface thread, after the discovery that fed the bridge was stopped:
    // the search replies, refreshes and failures it left on the way are not
    // handed over (they describe the network the window just left). Set
    // results still are: they answer a command the user gave.
    void DropEarlierReports();

private:
    enum class Kind { Reply, Refresh, WorkerFailure, SetResult, Onvif };
    struct Report {
        Kind kind;
        int32_t code;
        std::unique_ptr<DeviceRecord> record;
        std::unique_ptr<onvif::OnvifCamera> onvif = nullptr;
        uint32_t generation = 0;  // m_generation when it was queued
    };

    void Queue(Report report);
    void Deliver();

    IDiscoveryEvents& m_events;
    std::mutex m_lock;
    std::vector<Report> m_pending;  // a delivery is on its way while not empty
    // Raised by DropEarlierReports; checked for each report as it is handed
    // over, so a switch made while a delivery runs drops the rest of it too.
    std::atomic<uint32_t> m_generation{0};
};
