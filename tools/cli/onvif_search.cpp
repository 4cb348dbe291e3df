// SPDX-License-Identifier: GPL-3.0-or-later
#include "onvif_search.h"

#include <arpa/inet.h>
#include <ifaddrs.h>

namespace {

// The mask of the adapter with this address; a host mask when none has it,
// so that no XAddr counts as on its subnet rather than all of them.
in_addr MaskOf(in_addr address)
{
    in_addr mask{};
    mask.s_addr = INADDR_BROADCAST;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return mask;
    for (const ifaddrs* p = list; p != nullptr; p = p->ifa_next) {
        if (p->ifa_addr == nullptr || p->ifa_netmask == nullptr || p->ifa_addr->sa_family != AF_INET)
            continue;
        if (reinterpret_cast<const sockaddr_in*>(p->ifa_addr)->sin_addr.s_addr == address.s_addr) {
            mask = reinterpret_cast<const sockaddr_in*>(p->ifa_netmask)->sin_addr;
            break;
        }
    }
    freeifaddrs(list);
    return mask;
}

}  // namespace

bool OnvifSearch::Start(const std::string& bindIp, std::chrono::milliseconds probeInterval)
{
    onvif::WsDiscovery::Options options;
    if (inet_pton(AF_INET, bindIp.c_str(), &options.adapter) != 1)
        return false;
    options.mask = MaskOf(options.adapter);
    options.probeInterval = probeInterval;
    return m_discovery.Start(options, [this](onvif::WsdEvent event, const onvif::OnvifCamera& camera) {
        m_collector.PostOnvif(event, camera);
    });
}
