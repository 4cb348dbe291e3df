// SPDX-License-Identifier: GPL-3.0-or-later
// A short search on every adapter at once, to learn where cameras answer
// before the window settles on one.
#pragma once

#include <QObject>
#include <QTimer>

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "discovery/adapter_search.h"
#include "netcard/adapter_info.h"

class AdapterProbe final : public QObject, private IAdapterSearchOwner {
    Q_OBJECT

public:
    explicit AdapterProbe(QObject* parent = nullptr);
    ~AdapterProbe() override;

    // Searches the adapters that have an address for durationMs, then says
    // finished. False when nothing could be searched (finished is not said).
    bool Start(const std::vector<AdapterInfo>& adapters, int durationMs);
    // Cameras heard so far, by AdapterKey; each camera once per adapter.
    std::map<std::string, int> CamerasHeard() const;

signals:
    void finished();

private:
    void PostOwnerMessage(uint32_t, uintptr_t) override {}
    void PostAdapterReply(std::unique_ptr<DeviceRecord> record, const DiscoveryAdapter& adapter) override;
    void PostAdapterSetReply(int32_t, const DeviceRecord&, const DiscoveryAdapter&) override {}
    void PostAdapterFailure(const DiscoveryAdapter&, int) override {}
    void Finish();

    AdapterSearch m_search;
    QTimer m_timer;
    mutable std::mutex m_lock;  // replies come on the search's receive thread
    std::map<std::string, std::set<std::array<uint8_t, 6>>> m_heard;
};
