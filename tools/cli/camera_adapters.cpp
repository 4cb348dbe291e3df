// SPDX-License-Identifier: GPL-3.0-or-later
#include "camera_adapters.h"

#include <arpa/inet.h>

bool SubnetHolds(const DiscoveryAdapter& adapter, const std::string& ip)
{
    in_addr own{}, mask{}, camera{};
    if (inet_pton(AF_INET, adapter.ip.c_str(), &own) != 1 || inet_pton(AF_INET, adapter.mask.c_str(), &mask) != 1 ||
        inet_pton(AF_INET, ip.c_str(), &camera) != 1 || mask.s_addr == 0)
        return false;
    return (own.s_addr & mask.s_addr) == (camera.s_addr & mask.s_addr);
}

void CameraAdapters::Heard(const std::string& mac, const std::string& ip, const DiscoveryAdapter& adapter)
{
    const auto key = std::make_pair(mac, ip);
    const auto found = m_adapters.find(key);
    // The first adapter stays unless its subnet lacks the address and the newcomer's subnet holds
    // it, so a later adapter never displaces one that already matches.
    if (found == m_adapters.end())
        m_adapters.emplace(key, adapter);
    else if (!SubnetHolds(found->second, ip) && SubnetHolds(adapter, ip))
        found->second = adapter;
}

std::string CameraAdapters::AdapterOf(const std::string& mac, const std::string& ip) const
{
    // Both the MAC and the address must match, so the same MAC heard at a second address has its
    // own entry.
    const auto found = m_adapters.find({mac, ip});
    return found == m_adapters.end() ? std::string() : found->second.name;
}
