// SPDX-License-Identifier: GPL-3.0-or-later
// The program's options: what to simulate and how, read from argv.
#pragma once

#include <string>
#include <vector>

#include "camera_config.h"
#include "onvif_sim_camera.h"
#include "sim_camera.h"
#include "simulator_options.h"

namespace camsim {

struct ProgramOptions {
    std::vector<SimCamera> cameras;
    SimulatorOptions simulator;
    OnvifSiteOptions onvif;
    unsigned seconds = 0;  // 0: until SIGINT or SIGTERM
    bool help = false;
    bool version = false;
};

// args excludes the program name. False with a message for anything wrong,
// including a value that does not fit its field.
bool ParseCommandLine(const std::vector<std::string>& args, ProgramOptions* out, std::string* why);

// Builds the cameras: defaults for 1..count, all at sharedAddress when it is
// not empty (a box of new cameras on their factory address), then the
// --camera settings in order.
bool BuildCameras(size_t count, const std::vector<CameraLine>& cameraLines, std::vector<SimCamera>* cameras,
                  std::string* why, const std::string& sharedAddress = {});

std::string UsageText();

}  // namespace camsim
