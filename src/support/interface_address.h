// SPDX-License-Identifier: GPL-3.0-or-later
// Which network interface owns a local IPv4 address.
#pragma once

#include <netinet/in.h>

namespace vistrel {

// The index of the interface that holds address, or 0 when none does.
unsigned InterfaceIndexOf(in_addr address);

}  // namespace vistrel
