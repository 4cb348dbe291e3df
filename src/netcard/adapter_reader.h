// SPDX-License-Identifier: GPL-3.0-or-later
// Where adapter data comes from: the operating system in the product, fixture
// tables in tests.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// One adapter as the system describes it, before the first-entry rules.
struct AdapterDetail {
    std::string name;               // interface name, e.g. "enp3s0"
    std::string description;
    unsigned index = 0;             // interface index: the system's order and the DNS key
    uint8_t address[8] = {};        // hardware address as the system gives it
    uint32_t addressLength = 0;
    std::vector<std::pair<std::string, std::string>> ipv4;  // (address, mask) in the system's order
    std::vector<std::string> gateways;
    bool up = true;                 // administratively up with a carrier
};

class IAdapterReader {
public:
    virtual ~IAdapterReader() = default;
    // Every adapter but loopback, in the system's order. False when the
    // adapter table cannot be read at all.
    virtual bool ReadAdapters(std::vector<AdapterDetail>& adapters) = 0;
    // The DNS servers of one adapter, in order. False when the query fails.
    virtual bool ReadDnsServers(const AdapterDetail& adapter, std::vector<std::string>& servers) = 0;
};
