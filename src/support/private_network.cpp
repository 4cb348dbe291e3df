// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/private_network.h"

#include <net/if.h>

#include <cstring>

namespace vistrel {

bool InPrivateNetwork(std::string* why)
{
    // if_nameindex asks the kernel over netlink, so it lists the interfaces of
    // this process's network namespace (sysfs may still show the machine's).
    struct if_nameindex* names = if_nameindex();
    if (names == nullptr) {
        if (why)
            *why = "cannot list the network interfaces";
        return false;
    }
    bool ok = true;
    for (struct if_nameindex* p = names; p->if_index != 0 && p->if_name != nullptr; ++p) {
        if (std::strcmp(p->if_name, "lo") != 0 && std::strncmp(p->if_name, "vst", 3) != 0) {
            ok = false;
            if (why)
                *why = std::string("interface ") + p->if_name + " belongs to a real network";
            break;
        }
    }
    if_freenameindex(names);
    return ok;
}

}  // namespace vistrel
