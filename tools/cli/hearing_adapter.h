// SPDX-License-Identifier: GPL-3.0-or-later
// Which adapter a camera answers on: a command given a MAC without --bind
// searches every usable adapter and works through the one that heard it.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "cli_input.h"
#include "discovery/adapter_search.h"

struct HearingResult {
    enum class Kind { Heard, NotHeard, NoAdapter, Stopped, Failed };
    Kind kind = Kind::NotHeard;
    DiscoveryAdapter adapter;  // Heard: the adapter the camera is listed on
};

// Searches every adapter that is up with an IPv4 address until the camera
// with this MAC (as MacText writes it) answers, or for seconds. Of two
// adapters that hear it, the one whose subnet holds its address wins.
HearingResult FindHearingAdapter(const std::string& mac, int seconds, const CliInput& input);
