// SPDX-License-Identifier: GPL-3.0-or-later
// WS-Discovery for the command line: probes from the --bind adapter and hands
// what it finds, changes and loses to the same collector as the native search.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "discovery_collector.h"
#include "onvif/ws_discovery.h"

// How often a search probes; a camera leaves after two probes it missed.
constexpr std::chrono::milliseconds kOnvifProbeInterval = std::chrono::seconds(10);

class OnvifSearch {
public:
    explicit OnvifSearch(DiscoveryCollector& collector) : m_collector(collector) {}
    ~OnvifSearch() { Stop(); }
    OnvifSearch(const OnvifSearch&) = delete;
    OnvifSearch& operator=(const OnvifSearch&) = delete;

    // Probes from bindIp (an IPv4 address of this computer; its mask picks the
    // XAddr on its subnet). False with the reason in Error().
    bool Start(const std::string& bindIp, std::chrono::milliseconds probeInterval = kOnvifProbeInterval);
    void Stop() { m_discovery.Stop(); }
    void ProbeNow() { m_discovery.ProbeNow(); }

    std::vector<onvif::OnvifCamera> Cameras() const { return m_discovery.Cameras(); }
    const std::string& Error() const { return m_discovery.Error(); }

private:
    DiscoveryCollector& m_collector;
    onvif::WsDiscovery m_discovery;
};
