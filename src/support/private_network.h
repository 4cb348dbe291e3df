// SPDX-License-Identifier: GPL-3.0-or-later
// Tells whether this process runs inside the project's private test network:
// programs that answer or send camera traffic for tests refuse to run anywhere else.
#pragma once

#include <string>

namespace vistrel {

// True when every network interface visible to this process is loopback (or
// one the private-network script made, named "vst..."). Otherwise false, with
// the reason in why.
bool InPrivateNetwork(std::string* why);

}  // namespace vistrel
