// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the requests a camera receives on the discovery port. The core codec
// reads only replies, which is all the client ever receives.
#pragma once

#include <cstddef>
#include <cstdint>

#include "discovery/device_record.h"

namespace camsim {

enum class RequestKind {
    Ignored,  // too short for a header, wrong magic, or a command cameras do not answer
    Search,
    Set,
};

struct ParsedRequest {
    RequestKind kind;
    // Set requests only: the device block as received. A request shorter than
    // a whole block leaves the missing bytes zero, as a cleared buffer would.
    DeviceRecord block;
};

ParsedRequest ParseRequest(const uint8_t* data, size_t count);

}  // namespace camsim
