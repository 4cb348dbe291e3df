// SPDX-License-Identifier: GPL-3.0-or-later
// The address discovery binds to when none is given.
#pragma once

#include <string>
#include <vector>

// The first IPv4 address of the first interface that is not loopback, or an
// empty text when there is none.
std::string DefaultBindAddress();

// Every IPv4 address of this computer, loopback included.
std::vector<std::string> LocalIPv4Addresses();
