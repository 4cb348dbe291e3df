// SPDX-License-Identifier: GPL-3.0-or-later
// One change of a camera's network settings from the command line: find the
// camera by MAC, check the new settings, send them, and confirm by searching
// until the camera answers with them.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "cli_input.h"
#include "discovery/device_record.h"
#include "set_options.h"

// Turns the camera's last reply into the record to send, knowing the local
// address the search goes out from; false with the reason when it cannot
// (nothing is sent then).
using ChangeBuilder = std::function<bool(const DeviceRecord& current, const std::string& bindIp,
                                         DeviceRecord& proposed, std::string& why)>;

struct ChangeTimes {
    int findSeconds = 6;         // to find the camera: three search rounds
    int othersMilliseconds = 1000;  // to hear the other cameras of the round once it answered
};

int RunCameraChange(const std::string& command, const SetOptions& options, const ChangeBuilder& build,
                    const CliInput& input, std::ostream& out, std::ostream& err, ChangeTimes times = {});
