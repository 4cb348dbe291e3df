// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch_camera.h"

#include <map>

#include "cgi/upgrade_types.h"
#include "discovery/device_record.h"
#include "support/utf8_text.h"

std::string CameraAddress(const BatchCamera& camera)
{
    // The key used for duplicate checks and labels, with no brackets around the host.
    return camera.host + ':' + std::to_string(camera.port);
}

bool IsFollowed(const BatchCamera& camera)
{
    // The buffer only serves to check that the MAC text parses; a DHCP camera whose MAC does not
    // parse is not followed.
    uint8_t mac[6];
    return camera.dhcp && ParseMacText(camera.mac, mac);
}

std::string CameraLabel(const BatchCamera& camera)
{
    std::string label = vistrel::PrintableText(CameraAddress(camera));
    std::string known = vistrel::PrintableText(camera.name);
    // Name and MAC are joined by ", " only when both are set; with neither, the label is the bare
    // address.
    if (!camera.mac.empty())
        known += (known.empty() ? "" : ", ") + vistrel::PrintableText(camera.mac);
    if (!known.empty())
        label += " (" + known + ")";
    return label;
}

bool ParseCameraAddress(std::string_view text, int defaultPort, BatchCamera& camera, std::string& why)
{
    std::string_view host = text;
    int port = defaultPort;
    // The split is at the first colon, so any further colon ends up in the port digits, which fail
    // the digit check.
    const size_t colon = text.find(':');
    if (colon != std::string_view::npos) {
        host = text.substr(0, colon);
        const std::string_view digits = text.substr(colon + 1);
        // Resetting the port to 0 sends an empty, non-numeric or over-long port to the range
        // error; the five-digit cap keeps stoi within int, and "99999" is still refused by the
        // range check.
        port = 0;
        if (!digits.empty() && digits.size() <= 5 && digits.find_first_not_of("0123456789") == std::string_view::npos)
            port = std::stoi(std::string(digits));
        if (port < 1 || port > 65535) {
            why = "--ip takes ADDR or ADDR:PORT with a port from 1 to 65535, not '" + vistrel::PrintableText(text) +
                  "'";
            return false;
        }
    }
    // The engine carries the address in a fixed field; a cut one would be another camera.
    CameraConnInfo probe{};
    // PutConnText fails when the host does not fit, and the limit given is one less than the field
    // so that the terminator fits.
    if (host.empty() || !PutConnText(probe.szHost, host)) {
        why = "--ip needs an address of 1 to " + std::to_string(sizeof probe.szHost - 1) + " bytes, not '" +
              vistrel::PrintableText(text) + "'";
        return false;
    }
    // The camera is replaced only on success, which clears name, MAC and the rest; on failure it
    // stays untouched.
    camera = BatchCamera{};
    camera.host = std::string(host);
    camera.port = port;
    return true;
}

std::string DuplicateCamera(const std::vector<BatchCamera>& cameras)
{
    // emplace keeps the first index for an address, so the message names both positions counted
    // from 1: the same address at indexes 0 and 2 gives "cameras 1 and 3".
    std::map<std::string, size_t> seen;
    for (size_t i = 0; i < cameras.size(); ++i) {
        const auto [at, added] = seen.emplace(CameraAddress(cameras[i]), i);
        if (!added)
            return vistrel::PrintableText(at->first) + " is given twice (cameras " + std::to_string(at->second + 1) +
                   " and " + std::to_string(i + 1) + " of the list)";
    }
    return {};
}
