// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/adapter_probe.h"

#include <cstring>

#include "gui/app/adapter_choice.h"

AdapterProbe::AdapterProbe(QObject* parent) : QObject(parent)
{
    // Single-shot, so the probe ends once, durationMs after Start.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &AdapterProbe::Finish);
}

AdapterProbe::~AdapterProbe()
{
    // Replies write to m_heard under m_lock, and both are destroyed before m_search, so the search
    // is stopped here first.
    m_search.Stop();
}

bool AdapterProbe::Start(const std::vector<AdapterInfo>& adapters, int durationMs)
{
    int added = 0;
    for (const AdapterInfo& adapter : adapters) {
        // Adapters without an address are skipped, and those AddAdapter refuses are not counted.
        if (!adapter.strIP.empty() && m_search.AddAdapter(AdapterKey(adapter), adapter.strIP, adapter.strMask))
            ++added;
    }
    if (added == 0 || !m_search.Start(this))
        return false;
    // The timer starts only once the search runs, so a false return never leads to finished.
    m_timer.start(durationMs);
    return true;
}

std::map<std::string, int> AdapterProbe::CamerasHeard() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::map<std::string, int> counts;
    for (const auto& [name, cameras] : m_heard)
        counts[name] = static_cast<int>(cameras.size());
    return counts;
}

void AdapterProbe::PostAdapterReply(std::unique_ptr<DeviceRecord> record, const DiscoveryAdapter& adapter)
{
    std::array<uint8_t, 6> mac{};
    // The MAC is copied before locking, so the receive thread holds the lock only for the insert.
    std::memcpy(mac.data(), record->byMac, mac.size());
    std::lock_guard<std::mutex> lock(m_lock);
    m_heard[adapter.name].insert(mac);
}

void AdapterProbe::Finish()
{
    // Its sockets closed before the window opens its own on the chosen adapter.
    m_search.Stop();
    emit finished();
}
