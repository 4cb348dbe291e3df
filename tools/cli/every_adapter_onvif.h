// SPDX-License-Identifier: GPL-3.0-or-later
// WS-Discovery on several adapters for the command line: one probe per
// adapter, and each ONVIF camera once, with the adapter it answered on.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "discovery/adapter_search.h"
#include "onvif/ws_discovery.h"
#include "onvif_search.h"

struct AdapterOnvifCamera {
    onvif::OnvifCamera camera;
    std::string adapter;  // interface name
};

class EveryAdapterOnvif {
public:
    EveryAdapterOnvif() = default;
    ~EveryAdapterOnvif() { Stop(); }
    EveryAdapterOnvif(const EveryAdapterOnvif&) = delete;
    EveryAdapterOnvif& operator=(const EveryAdapterOnvif&) = delete;

    // Probes from every adapter. An adapter whose probe socket cannot be set
    // up is left out and named in Failures(); false when none could.
    bool Start(const std::vector<DiscoveryAdapter>& adapters,
               std::chrono::milliseconds probeInterval = kOnvifProbeInterval);
    void Stop();

    // One entry per endpoint: a camera heard on two adapters (announcements
    // reach every adapter's listener) is kept on the adapter whose subnet
    // holds its address, else on the first adapter that knows it.
    std::vector<AdapterOnvifCamera> Cameras() const;
    // "eth1 (10.0.0.1): reason", one per adapter left out.
    const std::vector<std::string>& Failures() const { return m_failures; }

private:
    struct Probe {
        DiscoveryAdapter adapter;
        std::unique_ptr<onvif::WsDiscovery> discovery;
    };
    std::vector<Probe> m_probes;
    std::vector<std::string> m_failures;
};

// The adapters of the ONVIF-only cameras of a listing, in the site's order.
std::vector<std::string> AdaptersOfOthers(const std::vector<onvif::OnvifCamera>& others,
                                          const std::vector<AdapterOnvifCamera>& heard);
