// SPDX-License-Identifier: GPL-3.0-or-later
// What WS-Discovery tells about one ONVIF camera; the endpoint reference is
// its key, the rest may change from one message to the next.
#pragma once

#include <string>
#include <vector>

namespace onvif {

struct OnvifCamera {
    std::string endpoint;             // the endpoint reference address, e.g. "urn:uuid:..."
    std::vector<std::string> types;   // as sent, e.g. "dn:NetworkVideoTransmitter"
    std::vector<std::string> scopes;  // as sent (percent-encoded)
    std::string name;                 // from onvif://www.onvif.org/name/..., decoded
    std::string hardware;             // from .../hardware/..., decoded
    std::string location;             // from .../location/..., decoded
    std::vector<std::string> xaddrs;  // every device service address, as sent
    std::string xaddr;                // the one we talk to (IPv4, on the adapter's subnet when there is one)
    std::string ip;                   // host and port of that XAddr
    int port = 0;
    unsigned metadataVersion = 0;

    bool operator==(const OnvifCamera&) const = default;
};

}  // namespace onvif
