// SPDX-License-Identifier: GPL-3.0-or-later
// Collects what the search on several adapters reports (replies with their
// adapter, refreshes, an adapter's failure) for a single-threaded reader.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "discovery/adapter_search.h"
#include "onvif/ws_discovery.h"

struct AdapterReport {
    // AdapterUp, AdapterDown: an address became usable for a search (its
    // adapter up, loopback excepted) or stopped being so; from the adapter monitor.
    // Onvif: an adapter's WS-Discovery found, changed or lost a camera.
    enum class Kind { Refresh, Reply, Failure, AdapterUp, AdapterDown, Onvif };
    Kind kind = Kind::Refresh;
    int code = 0;  // of a failure
    std::optional<DeviceRecord> record;
    DiscoveryAdapter adapter;
    onvif::WsdEvent onvifEvent = onvif::WsdEvent::Found;
    std::optional<onvif::OnvifCamera> onvifCamera = std::nullopt;
};

class AdapterCollector final : public IAdapterSearchOwner {
public:
    void PostOwnerMessage(uint32_t message, uintptr_t wParam) override;
    void PostAdapterReply(std::unique_ptr<DeviceRecord> record, const DiscoveryAdapter& adapter) override;
    void PostAdapterSetReply(int32_t result, const DeviceRecord& block, const DiscoveryAdapter& adapter) override;
    void PostAdapterFailure(const DiscoveryAdapter& adapter, int code) override;

    // From the adapter monitor's thread.
    void PostAdapterChange(bool up, const DiscoveryAdapter& adapter);
    // From an adapter's WS-Discovery thread.
    void PostOnvif(onvif::WsdEvent event, const onvif::OnvifCamera& camera, const DiscoveryAdapter& adapter);

    // The next report, waiting until deadline at most; nothing at once after Interrupt.
    std::optional<AdapterReport> Next(std::chrono::steady_clock::time_point deadline);
    // Ends the waits of Next for good: the reader was asked to stop. Any thread.
    void Interrupt();

private:
    void Push(AdapterReport report);

    std::mutex m_lock;
    std::condition_variable m_arrived;
    std::deque<AdapterReport> m_reports;
    bool m_interrupted = false;
};
