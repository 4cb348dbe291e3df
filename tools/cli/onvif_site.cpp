// SPDX-License-Identifier: GPL-3.0-or-later
#include "onvif_site.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdint>

#include "app/onvif_pairing.h"

namespace {

// Numeric order of the address; whatever is no IPv4 address sorts last.
uint64_t AddressOrder(const onvif::OnvifCamera& camera)
{
    in_addr address{};
    if (inet_pton(AF_INET, camera.ip.c_str(), &address) != 1)
        return UINT64_MAX;
    return (static_cast<uint64_t>(ntohl(address.s_addr)) << 16) | static_cast<uint16_t>(camera.port);
}

}  // namespace

OnvifSite PairOnvifCameras(const std::vector<DeviceRecord>& natives, const std::vector<onvif::OnvifCamera>& cameras)
{
    OnvifSite site;
    site.ofNative.resize(natives.size());
    for (const onvif::OnvifCamera& camera : cameras) {
        const int paired = PairedNativeCamera(natives, camera);
        if (paired >= 0 && !site.ofNative[static_cast<size_t>(paired)])
            site.ofNative[static_cast<size_t>(paired)] = camera;
        else  // a second endpoint at a paired address stays a row of its own: nothing heard goes unlisted
            site.others.push_back(camera);
    }
    std::stable_sort(site.others.begin(), site.others.end(),
                     [](const onvif::OnvifCamera& a, const onvif::OnvifCamera& b) {
                         return AddressOrder(a) < AddressOrder(b);
                     });
    return site;
}
