// SPDX-License-Identifier: GPL-3.0-or-later
// The options of vistrel-cli set and one-key-set: which camera, what to
// change, the account, and how hard to check and confirm.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "camera_args.h"
#include "cli_input.h"
#include "discovery/device_record.h"

struct SetOptions {
    uint8_t mac[6] = {};
    // set --endpoint: an ONVIF camera by its WS-Discovery endpoint instead of a MAC.
    std::string endpoint;
    // The settings named on the command line; the others stay as the camera has them.
    std::optional<std::string> ip, mask, gateway, dns1, dns2, name;
    std::optional<int> port;  // 0 to 99999 as typed: the checks refuse what is out of range
    std::optional<uint8_t> dhcp;
    CameraArgs account;  // --user and the password; its address is unused
    std::string bindIp;
    // --at: the camera's current address, when its MAC answers from more
    // than one; the request then goes to this address alone.
    std::string at;
    bool json = false;
    bool force = false;
    int waitSeconds = 20;  // how long to wait for the camera to answer with its new settings
};

// For `command` ("set" or "one-key-set": the latter takes no settings).
// Prints the error and returns false for a bad command line.
bool ParseSetOptions(const std::string& command, const std::vector<std::string>& args, const CliInput& input,
                     SetOptions& options, std::ostream& err);

// The camera's last reply with the named settings stored into it. False
// when a text does not fit its field (the name, at most 79 bytes).
bool ApplySetOptions(const SetOptions& options, DeviceRecord& record);
