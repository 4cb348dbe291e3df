// SPDX-License-Identifier: GPL-3.0-or-later
// A datagram on the WS-Discovery port, from anyone: the reader accepts it only
// with an endpoint for every camera, and the address it picks is always one of
// the camera's own XAddrs.
#include <arpa/inet.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "onvif/wsd_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    in_addr adapter{};
    in_addr mask{};
    inet_pton(AF_INET, "192.168.1.10", &adapter);
    inet_pton(AF_INET, "255.255.255.0", &mask);
    onvif::WsdMessage message;
    const bool ok = onvif::ParseWsdMessage(std::string_view(reinterpret_cast<const char*>(data), size), adapter,
                                           mask, &message);
    FUZZ_CHECK(!ok || size <= onvif::kMaxDatagramBytes);
    FUZZ_CHECK(ok == !message.cameras.empty());
    for (const onvif::OnvifCamera& camera : message.cameras) {
        FUZZ_CHECK(!camera.endpoint.empty());
        if (camera.xaddr.empty())
            continue;
        FUZZ_CHECK(std::find(camera.xaddrs.begin(), camera.xaddrs.end(), camera.xaddr) != camera.xaddrs.end());
        FUZZ_CHECK(camera.port >= 1 && camera.port <= 65535);
        in_addr ip{};
        FUZZ_CHECK(inet_pton(AF_INET, camera.ip.c_str(), &ip) == 1);
    }
    return 0;
}
