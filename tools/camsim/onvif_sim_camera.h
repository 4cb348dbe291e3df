// SPDX-License-Identifier: GPL-3.0-or-later
// One simulated ONVIF camera: what discovery shows, its account, its clock
// and its network settings, with a change that waits for the reboot.
#pragma once

#include <string>
#include <vector>

namespace camsim {

struct OnvifSimCamera {
    std::string endpoint;  // "urn:uuid:..."
    std::string name = "ONVIF Camera";
    std::string hardware = "NVT-1";
    std::string location = "Site";
    std::string manufacturer = "Simulated Optics";
    std::string model = "NVT-1";
    std::string firmware = "2.4.1";
    std::string serial;
    std::string hardwareId = "1.0";
    std::string mac;

    std::string user = "admin";
    std::string password = "admin";
    // Seconds the camera's clock is ahead of the computer's (negative: behind).
    long long clockOffset = 0;
    // Accepts HTTP Digest only; WS-Security tokens are ignored.
    bool digestOnly = false;
    // Accepts network changes but comes back from the reboot without them.
    bool forgetsChanges = false;

    std::string ip;
    int port = 80;  // of the device service, the HTTP port
    int prefix = 24;
    bool dhcp = false;
    std::string gateway;
    std::vector<std::string> dns;

    // SetNetworkInterfaces and SetNetworkProtocols take effect at the reboot.
    bool pending = false;
    std::string pendingIp;
    int pendingPrefix = 24;
    bool pendingDhcp = false;
    int pendingPort = 0;

    std::string XAddr() const { return "http://" + ip + ":" + std::to_string(port) + "/onvif/device_service"; }
    // Applies the waiting change, as the camera does while it restarts.
    void ApplyPending();
};

// The ONVIF part of a simulated site, as the command line asks for it.
struct OnvifSiteOptions {
    int count = 0;
    bool digestOnly = false;
    // Accepts network changes but comes back from the reboot without them.
    bool forgetsChanges = false;
    long long clockOffsetHours = 0;
    std::string password = "admin";
    // Where the cameras listen for WS-Discovery; empty: 127.0.0.1.
    std::string adapter;
};

constexpr int kMaxOnvifCameras = 200;

// The site's cameras, numbered after the options.
std::vector<OnvifSimCamera> MakeOnvifCameras(const OnvifSiteOptions& options);

// count cameras on 127.0.0.base, base+1, ..., each on HTTP port 8000.
std::vector<OnvifSimCamera> MakeOnvifCameras(int count, int base = 50);

}  // namespace camsim
