// Collects what the discovery threads report (replies on the receive thread,
// refresh and failure messages on the worker) for a single-threaded reader.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

#include "discovery/device_record.h"
#include "discovery/update_thread.h"

struct DiscoveryReport {
    uint32_t nMessage;  // WM_DISCOVERY_EVENT or WM_REFRESH_LIST
    int code;           // event code; 4 with a record
    std::optional<DeviceRecord> record;
};

class DiscoveryCollector final : public IUpdateOwner {
public:
    // The engine's callback; user is the collector.
    static void OnDiscoveryNotify(int code, const DeviceRecord* record, void* user);
    void PostOwnerMessage(uint32_t nMessage, uintptr_t wParam) override;

    // The next report, waiting until deadline at most.
    std::optional<DiscoveryReport> Next(std::chrono::steady_clock::time_point deadline);

private:
    void Push(DiscoveryReport report);

    std::mutex m_lock;
    std::condition_variable m_arrived;
    std::deque<DiscoveryReport> m_reports;
};
