// SPDX-License-Identifier: GPL-3.0-or-later
// One change of a camera's network settings from the command line: find the
// camera by MAC, check the new settings, send them, and confirm by searching
// until the camera answers with them.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "cli_input.h"
#include "discovery/device_record.h"
#include "netcard/adapter_info.h"
#include "set_options.h"

class IAdapterReader;

// What a change is built from besides the camera's last reply.
struct ChangeContext {
    std::string bindIp;                  // the local address the search goes out from
    const AdapterInfo* adapter;          // the adapter with that address; null when none has it
    std::vector<DeviceRecord> cameras;   // every camera heard, the camera itself included
    std::vector<std::string> computer;   // this computer's addresses
    std::string note;                    // the builder's word on how it chose, for the output
};

// Turns the camera's last reply into the record to send; false with the
// reason when it cannot (nothing is sent then).
using ChangeBuilder = std::function<bool(const DeviceRecord& current, ChangeContext& context,
                                         DeviceRecord& proposed, std::string& why)>;

struct ChangeTimes {
    int findSeconds = 6;         // to find the camera: three search rounds
    int othersMilliseconds = 1000;  // to hear the other cameras of the round once it answered
};

// `reader` reads the adapters (null: the computer's own).
int RunCameraChange(const std::string& command, const SetOptions& options, const ChangeBuilder& build,
                    const CliInput& input, std::ostream& out, std::ostream& err, ChangeTimes times = {},
                    IAdapterReader* reader = nullptr);
