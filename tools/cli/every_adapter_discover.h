// SPDX-License-Identifier: GPL-3.0-or-later
// vistrel-cli discover without --bind: one search over every adapter that is
// up with an IPv4 address, each camera listed with the adapter it answered on.
#pragma once

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "cli_input.h"
#include "discovery/adapter_search.h"
#include "support/clock.h"

class IAdapterReader;

struct EveryAdapterOptions {
    int seconds = 5;
    bool json = false;
    std::string exportPath;
    bool onvif = false;  // probe for ONVIF cameras on every adapter too
    std::chrono::milliseconds onvifProbeInterval = std::chrono::seconds(10);
};

// The adapters searched: every IPv4 address of every adapter that is up,
// loopback excepted, in the system's order.
std::vector<DiscoveryAdapter> UsableAdapters(IAdapterReader& reader);

// Searches for options.seconds (or until stopped) and lists the cameras as
// discover does, with an "adapter" member (JSON) or column (text) each; with
// onvif, the ONVIF cameras too, each with its adapter.
// CLI_FAILED when no adapter can be searched or the file cannot be written.
int ListOnEveryAdapter(const EveryAdapterOptions& options, const CliInput& input, std::ostream& out,
                       std::ostream& err, IClock& workerClock);
