// SPDX-License-Identifier: GPL-3.0-or-later
#include "default_address.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>

std::string DefaultBindAddress()
{
    ifaddrs* list = nullptr;
    // A failing getifaddrs returns the same empty text as a computer without a usable address, so
    // the caller cannot tell the two apart.
    if (getifaddrs(&list) != 0)
        return {};
    std::string address;
    // Stops at the first IPv4 entry, in the order getifaddrs lists them, whose interface lacks
    // IFF_LOOPBACK. No other interface flag is tested.
    for (const ifaddrs* p = list; p != nullptr && address.empty(); p = p->ifa_next) {
        if (p->ifa_addr == nullptr || p->ifa_addr->sa_family != AF_INET || (p->ifa_flags & IFF_LOOPBACK))
            continue;
        char text[INET_ADDRSTRLEN];
        if (inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(p->ifa_addr)->sin_addr, text, sizeof text))
            address = text;
    }
    freeifaddrs(list);
    return address;
}

// These are the computer's own addresses for conflict checks. Unlike DefaultBindAddress, loopback
// is kept, and an interface with several IPv4 addresses adds each one.
std::vector<std::string> LocalIPv4Addresses()
{
    std::vector<std::string> addresses;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return addresses;
    for (const ifaddrs* p = list; p != nullptr; p = p->ifa_next) {
        if (p->ifa_addr == nullptr || p->ifa_addr->sa_family != AF_INET)
            continue;
        char text[INET_ADDRSTRLEN];
        if (inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(p->ifa_addr)->sin_addr, text, sizeof text))
            addresses.push_back(text);
    }
    freeifaddrs(list);
    return addresses;
}
