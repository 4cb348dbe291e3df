// SPDX-License-Identifier: GPL-3.0-or-later
// One view of ONVIF cameras probed from several adapters: announcements reach
// every adapter's listener, and a camera ages out on an adapter that cannot
// reach it while another still hears it. A camera is found when the first
// adapter knows it and leaves when the last forgets it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "onvif/onvif_camera.h"
#include "onvif/ws_discovery.h"

using OnvifChange = std::pair<onvif::WsdEvent, onvif::OnvifCamera>;

class OnvifAcrossAdapters {
public:
    // What one adapter's search reported; the change to pass on, if any.
    std::optional<OnvifChange> On(onvif::WsdEvent event, const onvif::OnvifCamera& camera, const std::string& adapterIp);
    // The adapter went away: what changes for the cameras it knew.
    std::vector<OnvifChange> Gone(const std::string& adapterIp);

private:
    struct Known {
        std::string owner;  // the adapter whose copy was passed on
        std::map<std::string, onvif::OnvifCamera> copies;  // by adapter address
    };
    std::optional<OnvifChange> Forget(const std::string& endpoint, const std::string& adapterIp);
    std::map<std::string, Known> m_known;  // by endpoint
};
