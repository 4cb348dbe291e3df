// SPDX-License-Identifier: GPL-3.0-or-later
// vistrel-cli set --endpoint: an ONVIF camera's network settings changed
// through its device service, checked like a native camera's before sending
// and confirmed by WS-Discovery afterwards.
#pragma once

#include <chrono>
#include <ostream>

#include "cli_input.h"
#include "set_options.h"

struct OnvifSetTimes {
    int findSeconds = 6;                // to find the camera and hear the others
    int othersMilliseconds = 1000;      // to hear the other cameras once it answered
    std::chrono::milliseconds probeAgain = std::chrono::seconds(1);  // while confirming
};

int RunOnvifSet(const SetOptions& options, const CliInput& input, std::ostream& out, std::ostream& err,
                OnvifSetTimes times = {});
