// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/interface_address.h"

#include <ifaddrs.h>
#include <net/if.h>

namespace vistrel {

// Returns the index of the first IPv4 entry whose address equals address; index == 0 in the loop
// condition ends the walk as soon as a match yields a nonzero index.
unsigned InterfaceIndexOf(in_addr address)
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return 0;
    unsigned index = 0;
    for (const ifaddrs* p = list; p != nullptr && index == 0; p = p->ifa_next) {
        // Entries with no address are skipped, as are those of other families.
        if (p->ifa_addr == nullptr || p->ifa_addr->sa_family != AF_INET)
            continue;
        if (reinterpret_cast<const sockaddr_in*>(p->ifa_addr)->sin_addr.s_addr == address.s_addr)
            index = if_nametoindex(p->ifa_name);
    }
    freeifaddrs(list);
    return index;
}

}  // namespace vistrel
