// SPDX-License-Identifier: GPL-3.0-or-later
#include "every_adapter_onvif.h"

#include <arpa/inet.h>

#include <map>

#include "camera_adapters.h"

// Each adapter gets its own WsDiscovery; an address or mask that does not parse, or a failed
// Start, adds one line to the failures and skips the adapter. True when at least one probe runs.
bool EveryAdapterOnvif::Start(const std::vector<DiscoveryAdapter>& adapters, std::chrono::milliseconds probeInterval)
{
    for (const DiscoveryAdapter& adapter : adapters) {
        onvif::WsDiscovery::Options options;
        if (inet_pton(AF_INET, adapter.ip.c_str(), &options.adapter) != 1 ||
            inet_pton(AF_INET, adapter.mask.c_str(), &options.mask) != 1) {
            m_failures.push_back(adapter.name + " (" + adapter.ip + "): not an IPv4 address and mask");
            continue;
        }
        options.probeInterval = probeInterval;
        auto discovery = std::make_unique<onvif::WsDiscovery>();
        // The listing is read at the end; nothing to do as cameras come and go.
        if (!discovery->Start(options, [](onvif::WsdEvent, const onvif::OnvifCamera&) {})) {
            m_failures.push_back(adapter.name + " (" + adapter.ip + "): " + discovery->Error());
            continue;
        }
        m_probes.push_back({adapter, std::move(discovery)});
    }
    return !m_probes.empty();
}

void EveryAdapterOnvif::Stop()
{
    // The destructor calls this too; the probes are stopped but stay in m_probes.
    for (Probe& probe : m_probes)
        probe.discovery->Stop();
}

std::vector<AdapterOnvifCamera> EveryAdapterOnvif::Cameras() const
{
    std::vector<AdapterOnvifCamera> cameras;
    // byEndpoint maps an endpoint to its index in cameras; chosen holds the adapter behind the
    // entry at the same index.
    std::map<std::string, size_t> byEndpoint;
    std::vector<const DiscoveryAdapter*> chosen;
    for (const Probe& probe : m_probes) {
        for (const onvif::OnvifCamera& camera : probe.discovery->Cameras()) {
            const auto [found, added] = byEndpoint.emplace(camera.endpoint, cameras.size());
            if (added) {
                cameras.push_back({camera, probe.adapter.name});
                chosen.push_back(&probe.adapter);
            } else if (!SubnetHolds(*chosen[found->second], cameras[found->second].camera.ip) &&
                       SubnetHolds(probe.adapter, camera.ip)) {
                // This adapter's copy names the XAddr on its own subnet.
                cameras[found->second] = {camera, probe.adapter.name};
                chosen[found->second] = &probe.adapter;
            }
        }
    }
    return cameras;
}

// Each ONVIF-only camera gets the adapter of the first heard entry with the same endpoint, or an
// empty name when none matches, so the result stays parallel to others.
std::vector<std::string> AdaptersOfOthers(const std::vector<onvif::OnvifCamera>& others,
                                          const std::vector<AdapterOnvifCamera>& heard)
{
    std::vector<std::string> adapters;
    for (const onvif::OnvifCamera& camera : others) {
        std::string name;
        for (const AdapterOnvifCamera& entry : heard) {
            if (entry.camera.endpoint == camera.endpoint) {
                name = entry.adapter;
                break;
            }
        }
        adapters.push_back(name);
    }
    return adapters;
}
