// SPDX-License-Identifier: GPL-3.0-or-later
// The options of vistrel-cli assign: which cameras, the range they get, the
// account, and how many requests may be out at once.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/address_plan.h"
#include "camera_args.h"
#include "cli_input.h"

// One camera to assign: its MAC and, from a list file, where the list saw it.
struct AssignCamera {
    std::string mac;  // "02:56:53:00:00:01"
    std::string listedIp;  // empty for --mac
    std::string name;
    std::string adapter;  // from a list file: the adapter it was heard on, when the list says
};

struct AssignOptions {
    std::vector<AssignCamera> cameras;  // in the order given
    std::string first;
    std::optional<std::string> mask, gateway, dns1, dns2;  // unset: the adapter's
    AssignOrder order = AssignOrder::List;
    bool dryRun = false;
    CameraArgs account;  // --user and the password
    std::string bindIp;
    int parallel = 8;     // set requests out at once
    int waitSeconds = 20;  // per camera, from its request to its confirmation
    bool json = false;
};

// At most this many requests out at once: the engine keeps the targets of
// this many requests to tell their answers from other hosts'.
constexpr int ASSIGN_MAX_PARALLEL = 16;

// Prints the error and returns false for a bad command line (or list file).
bool ParseAssignOptions(const std::vector<std::string>& args, const CliInput& input, AssignOptions& options,
                        std::ostream& err);
