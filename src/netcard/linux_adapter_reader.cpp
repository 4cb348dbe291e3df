// SPDX-License-Identifier: GPL-3.0-or-later
#include "netcard/linux_adapter_reader.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <fstream>
#include <sstream>

namespace {

// Bit tested in the hexadecimal Flags column of the route table.
constexpr unsigned kRouteGatewayFlag = 0x2;  // RTF_GATEWAY

// True only when the whole text parses in the given base. A partial parse such as "12x", an empty
// text or a value outside T's range fails.
template <class T>
bool ParseNumber(const std::string& text, int base, T& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc() && end == text.data() + text.size();
}

// Accepts only a dotted-quad IPv4 text as inet_pton reads it, so names, IPv6 texts and entries
// with a port all fail.
bool IsIpv4(const std::string& text)
{
    in_addr parsed{};
    return inet_pton(AF_INET, text.c_str(), &parsed) == 1;
}

// Gives an empty text for a null or non-IPv4 address, so an IPv4 entry without a netmask yields an
// empty mask.
std::string AddressText(const sockaddr* address)
{
    char text[INET_ADDRSTRLEN] = "";
    if (address != nullptr && address->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    return text;
}

// A server entry may carry a port ("1.2.3.4:53") or a name ("1.2.3.4#dns.example").
std::string ServerAddress(std::string entry)
{
    if (const size_t name = entry.find('#'); name != std::string::npos)
        entry.resize(name);
    // Only a single colon is taken as a port separator. An IPv6 text has several colons, stays
    // whole, and is then rejected by IsIpv4 in the caller.
    if (std::count(entry.begin(), entry.end(), ':') == 1)
        entry.resize(entry.find(':'));
    return entry;
}

// Returns the text after "key=" on the first line that starts with it, or empty when no line does.
// The match is anchored at the line start, so "SERVERS" does not match "XSERVERS=".
std::string ValueOf(const std::string& text, const std::string& key)
{
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    }
    return {};
}

}  // namespace

// Each data line needs at least eight whitespace-separated fields: interface, destination,
// gateway, flags, reference count, use, metric and mask. Shorter lines are skipped. Only default
// routes are kept: destination 0, mask 0 and the gateway flag set.
std::map<std::string, std::vector<std::string>> ParseRouteGateways(const std::string& routeTable)
{
    struct Route {
        std::string gateway;
        long metric;
    };
    std::map<std::string, std::vector<Route>> routes;
    std::istringstream lines(routeTable);
    std::string line;
    // The first line is dropped without parsing.
    std::getline(lines, line);  // column titles
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string iface, destination, gateway, flags, refCnt, use, metric, mask;
        if (!(fields >> iface >> destination >> gateway >> flags >> refCnt >> use >> metric >> mask))
            continue;
        uint32_t flagBits = 0, gatewayBits = 0, destinationBits = 0, maskBits = 0;
        long metricValue = 0;
        // A malformed line says nothing about gateways.
        if (!ParseNumber(flags, 16, flagBits) || !ParseNumber(gateway, 16, gatewayBits) ||
            !ParseNumber(destination, 16, destinationBits) || !ParseNumber(mask, 16, maskBits) ||
            !ParseNumber(metric, 10, metricValue))
            continue;
        if (destinationBits != 0 || maskBits != 0 || !(flagBits & kRouteGatewayFlag))
            continue;
        in_addr address{static_cast<in_addr_t>(gatewayBits)};  // the kernel prints it in memory order
        char text[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &address, text, sizeof text);
        routes[iface].push_back({text, metricValue});
    }
    std::map<std::string, std::vector<std::string>> gateways;
    for (auto& [iface, list] : routes) {
        // A stable sort by metric, so routes with equal metrics keep their table order. For
        // example, gateways with metrics 100 and 0 come out with the metric-0 one first.
        std::stable_sort(list.begin(), list.end(), [](const Route& a, const Route& b) { return a.metric < b.metric; });
        for (const Route& route : list)
            gateways[iface].push_back(route.gateway);
    }
    return gateways;
}

// Keeps only lines whose first two words are "nameserver" and an IPv4 text. A commented
// "#nameserver" line, other keywords and IPv6 servers are skipped.
std::vector<std::string> ParseResolvConf(const std::string& text)
{
    std::vector<std::string> servers;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string keyword, address;
        if (fields >> keyword >> address && keyword == "nameserver" && IsIpv4(address))
            servers.push_back(address);
    }
    return servers;
}

std::vector<std::string> ParseLinkServers(const std::string& text, const std::string& key)
{
    std::vector<std::string> servers;
    // The entries are the whitespace-separated words after the key; each loses its name and port
    // before the IPv4 check.
    std::istringstream entries(ValueOf(text, key));
    for (std::string entry; entries >> entry;) {
        const std::string address = ServerAddress(entry);
        if (IsIpv4(address))
            servers.push_back(address);
    }
    return servers;
}

LinuxAdapterReader::LinuxAdapterReader(std::string root) : m_root(std::move(root)) {}

std::string LinuxAdapterReader::ReadFile(const std::string& path) const
{
    // The path is appended to m_root as plain text. A missing or unreadable file gives an empty
    // string, which every parser here treats as having no entries.
    std::ifstream in(m_root + path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Prefers udev's database, using vendor and model joined by a space, or whichever of them exists;
// otherwise it uses the last component of the sysfs driver link. Example: for "enp3s0" with no
// udev data and a link ending in "/drivers/drv", the result is "enp3s0 (drv)"; with neither it is
// just "enp3s0".
std::string LinuxAdapterReader::Describe(const std::string& name, unsigned index) const
{
    const std::string udev = ReadFile("/run/udev/data/n" + std::to_string(index));
    std::string vendor = ValueOf(udev, "E:ID_VENDOR_FROM_DATABASE");
    std::string model = ValueOf(udev, "E:ID_MODEL_FROM_DATABASE");
    std::string device = vendor.empty() ? model : model.empty() ? vendor : vendor + " " + model;
    if (device.empty()) {
        char target[PATH_MAX];
        const std::string link = m_root + "/sys/class/net/" + name + "/device/driver";
        // readlink does not write a terminator, so one byte is held back for the one written
        // below.
        const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        if (n > 0) {
            target[n] = '\0';
            const std::string driver = target;
            // find_last_of returns npos when there is no slash; npos + 1 wraps to 0, giving the
            // whole target.
            device = driver.substr(driver.find_last_of('/') + 1);
        }
    }
    return device.empty() ? name : name + " (" + device + ")";
}

bool LinuxAdapterReader::ReadAdapters(std::vector<AdapterDetail>& adapters)
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    // getifaddrs gives several entries per interface (link and each address), so they are merged
    // by name. The final sort replaces the map's name order with index order.
    std::map<std::string, AdapterDetail> byName;
    for (const ifaddrs* p = list; p != nullptr; p = p->ifa_next) {
        if (p->ifa_name == nullptr || (p->ifa_flags & IFF_LOOPBACK))
            continue;
        AdapterDetail& detail = byName[p->ifa_name];
        detail.name = p->ifa_name;
        // Overwritten by every entry of the same interface, so the last entry's flags decide.
        detail.up = (p->ifa_flags & IFF_UP) && (p->ifa_flags & IFF_RUNNING);
        // An entry without an address still registers the interface by name, but the interface is
        // dropped below unless some entry gave it an IPv4 address.
        if (p->ifa_addr == nullptr)
            continue;
        if (p->ifa_addr->sa_family == AF_PACKET) {
            const auto* link = reinterpret_cast<const sockaddr_ll*>(p->ifa_addr);
            // Capped at the eight bytes of the field, so a longer hardware address is cut short.
            detail.addressLength = std::min<uint32_t>(link->sll_halen, sizeof detail.address);
            std::copy(link->sll_addr, link->sll_addr + detail.addressLength, detail.address);
        } else if (p->ifa_addr->sa_family == AF_INET) {
            detail.ipv4.emplace_back(AddressText(p->ifa_addr), AddressText(p->ifa_netmask));
        }
    }
    // Freed before any file is read; names and addresses were already copied into strings, so no
    // pointer into the list survives.
    freeifaddrs(list);

    const auto gateways = ParseRouteGateways(ReadFile("/proc/net/route"));
    for (auto& [name, detail] : byName) {
        // Linux keeps many interfaces with no IPv4 at all (tunnels, traffic
        // shapers, radios switched off); they are not IPv4 adapters and
        // discovery could not bind to them.
        if (detail.ipv4.empty())
            continue;
        // Looked up by name after the list was taken; if_nametoindex returns 0 when the interface
        // has gone by then.
        detail.index = if_nametoindex(name.c_str());
        detail.description = Describe(name, detail.index);
        if (const auto found = gateways.find(name); found != gateways.end())
            detail.gateways = found->second;
        adapters.push_back(detail);
    }
    // Adapters were pushed in name order, and the stable sort keeps that order among equal indexes
    // such as 0. The vector is appended to, not cleared, and true is returned even when nothing
    // was added.
    std::stable_sort(adapters.begin(), adapters.end(),
                     [](const AdapterDetail& a, const AdapterDetail& b) { return a.index < b.index; });
    return true;
}

// Always returns true, with an empty list when every source is missing or empty.
bool LinuxAdapterReader::ReadDnsServers(const AdapterDetail& adapter, std::vector<std::string>& servers)
{
    const std::string index = std::to_string(adapter.index);
    servers = ParseLinkServers(ReadFile("/run/systemd/resolve/netif/" + index), "SERVERS");
    if (servers.empty())
        servers = ParseLinkServers(ReadFile("/run/systemd/netif/links/" + index), "DNS");
    if (!servers.empty())
        return true;
    // No per-link servers: the global ones. A local stub resolver in
    // /etc/resolv.conf says nothing about the network; its upstream list does.
    servers = ParseResolvConf(ReadFile("/run/systemd/resolve/resolv.conf"));
    if (servers.empty()) {
        servers = ParseResolvConf(ReadFile("/etc/resolv.conf"));
        // Drops every server beginning with "127.", so a resolv.conf that lists only a local stub
        // gives an empty list.
        servers.erase(std::remove_if(servers.begin(), servers.end(),
                                     [](const std::string& s) { return s.rfind("127.", 0) == 0; }),
                      servers.end());
    }
    return true;
}
