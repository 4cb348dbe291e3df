// SPDX-License-Identifier: GPL-3.0-or-later
// Which adapter each camera is listed on when several adapters are searched:
// a camera heard on two (Wi-Fi and Ethernet on one LAN) is listed on the
// adapter whose subnet holds its address, else on the first that heard it.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "discovery/adapter_search.h"

class CameraAdapters {
public:
    void Heard(const std::string& mac, const std::string& ip, const DiscoveryAdapter& adapter);
    // The adapter's interface name, or an empty text for a camera never heard.
    std::string AdapterOf(const std::string& mac, const std::string& ip) const;

private:
    std::map<std::pair<std::string, std::string>, DiscoveryAdapter> m_adapters;  // by (MAC, address)
};

// Whether ip lies in the subnet of the adapter's address and mask (false
// without a mask).
bool SubnetHolds(const DiscoveryAdapter& adapter, const std::string& ip);
