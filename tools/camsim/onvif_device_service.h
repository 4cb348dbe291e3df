// SPDX-License-Identifier: GPL-3.0-or-later
// A simulated camera's ONVIF device service without sockets: checks the
// UsernameToken against the camera's own clock (or HTTP Digest), answers the
// device and network operations and keeps address changes for the reboot.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "http_request.h"
#include "onvif_sim_camera.h"

namespace camsim {

// How far a token's Created may be from the camera's clock.
constexpr long long kOnvifTokenWindowSeconds = 300;

class OnvifDeviceService {
public:
    explicit OnvifDeviceService(OnvifSimCamera& camera) : m_camera(camera) {}

    // The whole HTTP reply to one request; restart is set when the camera
    // restarts after sending it (SystemReboot, or a changed HTTP port).
    // now is the computer's clock; the camera's runs clockOffset ahead.
    std::string Handle(const HttpRequest& request, std::string_view body, std::time_t now, bool* restart);

private:
    std::string Answer(std::string_view operationBody);
    bool TokenAccepted(std::string_view body, std::time_t now) const;
    bool DigestAccepted(const HttpRequest& request) const;
    std::string Challenge();

    OnvifSimCamera& m_camera;
    std::string m_nonce;
    unsigned m_nonces = 0;
};

}  // namespace camsim
