// SPDX-License-Identifier: GPL-3.0-or-later
// The address to search from for the cameras of a list file: the list says on
// which adapter (by interface name) discovery heard each one, and the adapter's
// address may have changed since.
#pragma once

#include <string>
#include <vector>

// names: the "adapter" of each listed camera (empty when the list has none).
// Empty ip and true: the list names no adapter. Otherwise ip is the first
// IPv4 address of the adapter the first naming entry gives; false with the
// reason when that adapter is gone, down or without an IPv4 address. note
// names the entries on other adapters, which the search from ip may not hear.
bool ListedAdapterAddress(const std::vector<std::string>& names, std::string& ip, std::string& why,
                          std::string& note);
