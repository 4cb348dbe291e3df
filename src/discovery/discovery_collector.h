// SPDX-License-Identifier: GPL-3.0-or-later
// Collects what the discovery threads report (replies and set results on the
// receive thread, refresh and failure messages on the worker) for a
// single-threaded reader.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

#include "discovery/device_record.h"
#include "discovery/discovery_owner.h"
#include "onvif/onvif_camera.h"
#include "onvif/ws_discovery.h"

enum class ReportKind {
    Refresh,        // WM_REFRESH_LIST from the worker
    WorkerFailure,  // WM_DISCOVERY_EVENT from the worker: code 1 (socket) or 2 (send)
    SearchReply,    // a camera's search reply: record
    SetResult,      // a camera's set result: code, and the reply's device block as record
    Onvif,          // WS-Discovery found, changed or lost an ONVIF camera: onvifEvent, onvifCamera
};

struct DiscoveryReport {
    ReportKind kind;
    int code = 0;
    std::optional<DeviceRecord> record;
    onvif::WsdEvent onvifEvent = onvif::WsdEvent::Found;
    std::optional<onvif::OnvifCamera> onvifCamera = std::nullopt;
};

class DiscoveryCollector final : public IDiscoveryOwner {
public:
    void PostOwnerMessage(uint32_t nMessage, uintptr_t wParam) override;
    void PostSearchReply(std::unique_ptr<DeviceRecord> record) override;
    void PostSetResult(int32_t nResult) override;
    // Keeps the reply's device block as the report's record.
    void PostSetReply(int32_t nResult, const DeviceRecord& block) override;
    // From the WS-Discovery thread.
    void PostOnvif(onvif::WsdEvent event, const onvif::OnvifCamera& camera);

    // The next report, waiting until deadline at most; nothing at once,
    // once the reports are read, after Interrupt.
    std::optional<DiscoveryReport> Next(std::chrono::steady_clock::time_point deadline);
    // Ends the waits of Next for good: the reader was asked to stop. Any thread.
    void Interrupt();

private:
    void Push(DiscoveryReport report);

    std::mutex m_lock;
    std::condition_variable m_arrived;
    std::deque<DiscoveryReport> m_reports;
    bool m_interrupted = false;
};
