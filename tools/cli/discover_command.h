// SPDX-License-Identifier: GPL-3.0-or-later
// vistrel-cli discover: the pieces the listing and the watch share, and the
// command with the worker's clock and the ONVIF probe interval handed in, so
// tests can make the searches run faster than every 2, 4 and 10 seconds.
#pragma once

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/camera_list.h"
#include "cli_input.h"
#include "discovery/find_h264_cam.h"
#include "discovery_collector.h"
#include "onvif_search.h"
#include "support/clock.h"

int RunDiscoverWithClock(const std::vector<std::string>& args, const CliInput& input, std::ostream& out,
                         std::ostream& err, IClock& workerClock,
                         std::chrono::milliseconds onvifProbeInterval = kOnvifProbeInterval);

// Running discovery as the command reads it.
struct DiscoverySource {
    DiscoveryCollector& collector;
    CFindH264Cam& engine;
    std::string bindIp;
    const CliInput& input;
    std::chrono::steady_clock::time_point end;
    OnvifSearch* onvif = nullptr;  // with --onvif

    // The next report; nothing once end has passed or a stop was asked for
    // (the collector must be interrupted by the stop: a StopWakeup).
    std::optional<DiscoveryReport> Next();
};

// The command line has no window to tell about selection and count.
class NoWindow final : public ICameraTableOwner {
public:
    void ShowDevice(const DeviceRecord*) override {}
    void UpdateCountLabel(int) override {}
};

// Prints an event per camera that appears, changes or leaves until the source
// ends: CLI_OK at its end, CLI_STOPPED when stopped, CLI_FAILED when the socket
// cannot be opened or the events cannot be written.
int WatchCameras(DiscoverySource& source, bool json, std::ostream& out, std::ostream& err);
