// SPDX-License-Identifier: GPL-3.0-or-later
// Which adapter the window starts on, and the user's choice kept between runs.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "netcard/adapter_info.h"

// How the window tells adapters apart: the interface name, else what the box shows.
std::string AdapterKey(const AdapterInfo& adapter);

// The position of the adapter to start on: the remembered one when it is
// there, else the one with the most cameras heard (the earlier on a tie),
// else the first. -1 when there is none.
int ChooseStartAdapter(const std::vector<AdapterInfo>& adapters, const std::string& remembered,
                       const std::map<std::string, int>& camerasHeard);

// The adapter the user last chose in the box, empty when none.
std::string RememberedAdapter();
void RememberAdapter(const std::string& key);
