// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the WS-Discovery messages a camera sends (ProbeMatches, Hello, Bye)
// and writing the Probe we send. Any prefixes, SOAP 1.1 or 1.2, the 2005 and
// the 1.1 discovery namespaces; anything else is refused.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "onvif/onvif_camera.h"

namespace onvif {

constexpr size_t kMaxDatagramBytes = 32 * 1024;

enum class WsdKind { ProbeMatches, Hello, Bye };

struct WsdMessage {
    WsdKind kind = WsdKind::ProbeMatches;
    std::string relatesTo;              // the Probe's MessageID a ProbeMatches answers
    std::vector<OnvifCamera> cameras;   // one per ProbeMatch, Hello or Bye (Bye: endpoint only needed)
};

// False for anything that is not one of the three messages, holds no endpoint
// reference, or is larger than kMaxDatagramBytes. Each camera's XAddr is
// chosen for the adapter (address and mask in network order; 0 mask: any).
bool ParseWsdMessage(std::string_view text, in_addr adapter, in_addr mask, WsdMessage* out);

// "%20" and the like decoded; a broken escape stays as it is.
std::string PercentDecode(std::string_view text);

// name, hardware and location from the scopes.
void ReadScopes(OnvifCamera* camera);

// The XAddr to use: the first http IPv4 one on the adapter's subnet, else the
// first http IPv4 one, else none (false). Sets xaddr, ip and port.
bool ChooseXAddr(OnvifCamera* camera, in_addr adapter, in_addr mask);

// A fresh "urn:uuid:..." (random).
std::string NewMessageId();

// The Probe for NetworkVideoTransmitter, SOAP 1.2, WS-Addressing.
std::string BuildProbe(std::string_view messageId);

}  // namespace onvif
