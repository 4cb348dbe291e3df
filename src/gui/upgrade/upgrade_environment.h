// SPDX-License-Identifier: GPL-3.0-or-later
// What the upgrade windows take from outside: how to find a camera again by
// its MAC address, the firmware-information server, the clock, the message
// boxes and the name lookup. Tests replace each one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/text_catalogue.h"
#include "cgi/host_resolver.h"
#include "cgi/upgrade_handle.h"
#include "discovery/device_record.h"
#include "support/clock.h"

// The camera table's entry with that MAC address, if it lists one. Called on
// the interface thread only.
using CameraLookup = std::function<std::optional<DeviceRecord>(const uint8_t mac[6])>;

struct UpgradeEnvironment {
    std::string serverBase = FIRMWARE_SERVER_BASE_URL;
    IClock* clock = nullptr;                  // the system clock when null
    std::shared_ptr<IPrompt> prompt;          // desktop message boxes when null
    std::shared_ptr<IHostResolver> resolver;  // the system's resolver when null
};
