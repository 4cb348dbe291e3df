// SPDX-License-Identifier: GPL-3.0-or-later
// What a watch of the LAN reports about ONVIF cameras (known by their
// endpoint): appeared, changed name, address or port, left. A camera that
// answers our own search at the same address is watched as that native
// camera and not reported twice; so that the first answers of both searches
// can meet, cameras found before the native list's first refresh wait for it.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "camera_watch.h"
#include "onvif/onvif_camera.h"
#include "onvif/ws_discovery.h"

struct OnvifWatchEvent {
    WatchEventKind kind;       // Appeared, Changed or Left
    onvif::OnvifCamera camera;  // as it is now; for Left, as last reported
    onvif::OnvifCamera before;  // Changed only: as last reported
    std::vector<WatchedField> fields;  // Changed only: Name, Ip, Port
};

class OnvifWatch {
public:
    // natives: the native cameras the watch knows now, for the pairing.
    std::optional<OnvifWatchEvent> OnEvent(onvif::WsdEvent event, const onvif::OnvifCamera& camera,
                                           const std::vector<DeviceRecord>& natives);
    // The native list right after a refresh: the waiting cameras appear
    // unless they are native ones.
    std::vector<OnvifWatchEvent> OnRefresh(const std::vector<DeviceRecord>& natives);
    // ONVIF cameras reported and not left.
    size_t Count() const { return m_reported.size(); }

private:
    std::map<std::string, onvif::OnvifCamera> m_reported;  // by endpoint
    std::set<std::string> m_paired;  // endpoints of native cameras
    bool m_settled = false;  // the native list has been refreshed once
    std::vector<onvif::OnvifCamera> m_waiting;  // found before that, in order
};
