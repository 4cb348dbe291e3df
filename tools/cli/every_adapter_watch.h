// SPDX-License-Identifier: GPL-3.0-or-later
// vistrel-cli discover --watch without --bind: follows the adapters as they
// come and go, searching every usable one, and reports adapter changes as
// events of their own besides the cameras'.
#pragma once

#include <chrono>
#include <ostream>

#include "cli_input.h"
#include "support/clock.h"

// Runs until end or a stop: CLI_OK at the end, CLI_STOPPED when stopped,
// CLI_FAILED when the events cannot be written or no thread can be started.
// With onvif, every adapter is probed for ONVIF cameras too.
int WatchEveryAdapter(bool json, std::chrono::steady_clock::time_point end, const CliInput& input,
                      std::ostream& out, std::ostream& err, IClock& workerClock, bool onvif = false,
                      std::chrono::milliseconds onvifProbeInterval = std::chrono::seconds(10));
