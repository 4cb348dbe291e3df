// SPDX-License-Identifier: GPL-3.0-or-later
// Turns the settings edited for an ONVIF camera into the device service's
// calls, and makes them: only what changed is sent, and the camera is
// restarted when one of the changes needs it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "discovery/device_record.h"
#include "onvif/device_client.h"
#include "onvif/device_settings.h"

struct OnvifChangePlan {
    std::optional<onvif::InterfaceChange> interface;
    std::optional<std::string> gateway;
    std::optional<std::vector<std::string>> dns;
    std::optional<int> httpPort;

    bool Empty() const { return !interface && !gateway && !dns && !httpPort; }
};

// The prefix length of a dotted mask; -1 when it is not ones followed by zeros.
int MaskPrefix(std::string_view mask);

// The calls that take the camera from `current` (as read) to `proposed` (as
// edited) on the interface with that token. False when a value cannot be
// said in ONVIF (a mask that is not ones followed by zeros).
bool PlanOnvifChange(const DeviceRecord& current, const DeviceRecord& proposed, const std::string& token,
                     OnvifChangePlan* plan);

// True when WS-Discovery's address for the camera is where the change puts
// it (any address once it is on DHCP).
bool OnvifAnswersAt(const DeviceRecord& proposed, std::string_view discoveredIp);

// True when the settings read back from the camera are the change asked for:
// the mode, and for a fixed address the address, mask and (when one was
// given) the gateway; the HTTP port when the camera lists one.
bool OnvifChangeConfirmed(const DeviceRecord& proposed, const onvif::NetworkSettings& readBack);

// Sends the plan's calls in order (address, gateway, DNS, port), then
// SystemReboot when a call said the change waits for one. Stops at the first
// failure. rebooted tells whether the camera was asked to restart.
onvif::OnvifResult ApplyOnvifChange(onvif::DeviceClient& client, const OnvifChangePlan& plan, bool* rebooted);
