// SPDX-License-Identifier: GPL-3.0-or-later
// The options of vistrel-cli upgrade: the cameras (--ip ... or --from FILE),
// the account, the job and how the run is shown.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "batch_camera.h"
#include "batch_job.h"
#include "cli_input.h"

struct UpgradeOptions {
    std::vector<BatchCamera> cameras;
    BatchSettings settings;
    bool json = false;
    bool single = false;  // exactly one --ip: lines and messages as before batches existed
    std::string bindIp;   // --bind: where discovery searches from when cameras are followed; empty: the default
};

extern const char* const UPGRADE_USAGE;

// False after printing why (the caller exits 2).
bool ParseUpgradeOptions(const std::vector<std::string>& args, const CliInput& input, UpgradeOptions& options,
                         std::ostream& err);
