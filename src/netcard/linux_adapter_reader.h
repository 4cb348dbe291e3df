// SPDX-License-Identifier: GPL-3.0-or-later
// Reads this computer's adapters from Linux.
//
// Addresses, masks and hardware addresses come from getifaddrs, which answers
// for the caller's own network namespace (sysfs may show another one), in the
// order of the interface index; interfaces without an IPv4 address are not
// IPv4 adapters and are left out, as loopback is. Gateways are the default routes of
// /proc/net/route, lowest metric first. The description is the interface name
// with the device's vendor and model from udev's hardware database, or its
// driver, when the system knows them. DNS servers are taken per link where the
// system keeps them (systemd-resolved's link state, then systemd-networkd's),
// otherwise the global name servers apply to every adapter (the resolver's
// upstream list when a local stub answers in /etc/resolv.conf). Only IPv4
// servers count: the panel and One Key Set deal in IPv4 texts.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "netcard/adapter_reader.h"

class LinuxAdapterReader final : public IAdapterReader {
public:
    // root: prefix of every file read, so tests can point it at a fixture tree.
    explicit LinuxAdapterReader(std::string root = "");

    bool ReadAdapters(std::vector<AdapterDetail>& adapters) override;
    bool ReadDnsServers(const AdapterDetail& adapter, std::vector<std::string>& servers) override;

private:
    std::string ReadFile(const std::string& path) const;
    std::string Describe(const std::string& name, unsigned index) const;

    std::string m_root;
};

// Default-route gateways per interface from the text of /proc/net/route,
// lowest metric first.
std::map<std::string, std::vector<std::string>> ParseRouteGateways(const std::string& routeTable);

// IPv4 "nameserver" entries of a resolv.conf text, in order.
std::vector<std::string> ParseResolvConf(const std::string& text);

// IPv4 servers of a "KEY=addr addr#name addr:port ..." line in a link state
// file (key "SERVERS" for resolved, "DNS" for networkd), in order.
std::vector<std::string> ParseLinkServers(const std::string& text, const std::string& key);
