// SPDX-License-Identifier: GPL-3.0-or-later
#include "onvif_sim_camera.h"

#include <cstdio>

namespace camsim {

// Does nothing unless a change is waiting. A camera that forgets changes drops the waiting change
// and keeps its current settings, which models a camera that accepts the change but restarts
// without it.
void OnvifSimCamera::ApplyPending()
{
    if (!pending)
        return;
    if (forgetsChanges) {
        pending = false;
        pendingIp.clear();
        pendingPort = 0;
        return;
    }
    // An empty pendingIp keeps the current address and a pendingPort of 0 keeps the current port.
    // Prefix and DHCP are always copied.
    if (!pendingIp.empty())
        ip = pendingIp;
    prefix = pendingPrefix;
    dhcp = pendingDhcp;
    if (pendingPort > 0)
        port = pendingPort;
    // Only the address and port are reset here; pendingPrefix and pendingDhcp keep their values
    // until the next change sets them.
    pending = false;
    pendingIp.clear();
    pendingPort = 0;
}

std::vector<OnvifSimCamera> MakeOnvifCameras(int count, int base)
{
    std::vector<OnvifSimCamera> cameras;
    for (int i = 0; i < count; ++i) {
        OnvifSimCamera camera;
        char text[64];
        std::snprintf(text, sizeof text, "urn:uuid:6f6e7669-6600-4000-8000-%012x", i + 1);
        camera.endpoint = text;
        std::snprintf(text, sizeof text, "ONVIF Camera %d", i + 1);
        camera.name = text;
        std::snprintf(text, sizeof text, "SIM%08d", i + 1);
        camera.serial = text;
        // The last two MAC bytes are the camera number, high byte first. Camera 300 ends in 01:2c.
        std::snprintf(text, sizeof text, "02:6f:6e:76:%02x:%02x", (i + 1) >> 8 & 0xFF, (i + 1) & 0xFF);
        camera.mac = text;
        camera.ip = "127.0.0." + std::to_string(base + i);
        camera.port = 8000;
        camera.gateway = "127.0.0.1";
        camera.dns = {"127.0.0.53"};
        cameras.push_back(camera);
    }
    return cameras;
}

std::vector<OnvifSimCamera> MakeOnvifCameras(const OnvifSiteOptions& options)
{
    // Uses the default base of 50. Each camera then gets the site's settings, with the offset
    // converted from hours to seconds: 2 hours becomes 7200.
    std::vector<OnvifSimCamera> cameras = MakeOnvifCameras(options.count);
    for (OnvifSimCamera& camera : cameras) {
        camera.digestOnly = options.digestOnly;
        camera.clockOffset = options.clockOffsetHours * 3600;
        camera.password = options.password;
    }
    return cameras;
}

}  // namespace camsim
