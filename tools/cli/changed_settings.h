// SPDX-License-Identifier: GPL-3.0-or-later
// The network settings a change sets, by the names the listing uses, and how
// a camera's later answer is compared with what was asked. `set` and
// `set --endpoint` confirm their changes with it.
#pragma once

#include <string>
#include <vector>

#include "discovery/device_record.h"

struct CameraSetting {
    const char* name;
    std::string (*read)(const DeviceRecord&);
    bool address;  // decided by the DHCP server when the camera uses one
};

// The settings the change sets: what the camera must report afterwards. With
// DHCP turned on the addresses are the server's to choose and are left out.
std::vector<const CameraSetting*> ChangedSettings(const DeviceRecord& before, const DeviceRecord& proposed);

// "ip is 10.0.0.5, not 10.0.0.9; port is 80, not 8080"; empty when the camera
// shows every change.
std::string Differences(const std::vector<const CameraSetting*>& changed, const DeviceRecord& seen,
                        const DeviceRecord& proposed);
