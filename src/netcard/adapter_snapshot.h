// SPDX-License-Identifier: GPL-3.0-or-later
// The adapters and their IPv4 addresses at one moment, and the changes between
// two such moments, for the adapter monitor.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct AdapterEvent;
class IAdapterReader;

struct AdapterState {
    std::string name;
    bool up = false;
    std::set<std::pair<std::string, std::string>> addresses;  // (address, mask)
};

using AdapterSnapshot = std::map<unsigned, AdapterState>;  // by interface index

// The events that turn `before` into `after`: for an adapter that left, its
// addresses first, then the adapter; for a new one, the adapter, then its
// addresses.
std::vector<AdapterEvent> DiffSnapshots(const AdapterSnapshot& before, const AdapterSnapshot& after);

// The adapters through a reader; false when it cannot read them.
bool ReadSnapshot(IAdapterReader& reader, AdapterSnapshot& snapshot);

// "255.255.255.0" for 24.
std::string MaskFromPrefix(unsigned prefix);
