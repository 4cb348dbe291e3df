// SPDX-License-Identifier: GPL-3.0-or-later
// One network adapter of this computer as the main window shows it.
#pragma once

#include <cstdint>
#include <string>

struct AdapterInfo {
    uint32_t nAddrLen = 0;   // hardware address length (6 for Ethernet)
    std::string strMac;      // "001A2B3C4D5E"
    std::string strName;     // interface name, e.g. "enp3s0"; empty when not known
    std::string strDesc;     // what the adapter box shows
    std::string strIP;       // first IPv4 address, empty when none
    std::string strMask;     // its mask
    std::string strGateway;  // first gateway, empty when none
    std::string strDns1;     // first DNS server, empty when none
    std::string strDns2;     // second DNS server, empty when fewer than two
};
