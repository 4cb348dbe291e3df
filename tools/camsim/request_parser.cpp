// SPDX-License-Identifier: GPL-3.0-or-later
#include "request_parser.h"

#include <algorithm>
#include <cstring>

#include "discovery/discovery_codec.h"

namespace camsim {

namespace {

// Little-endian, the same order PutU16 writes.
uint16_t ReadU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

ParsedRequest ParseRequest(const uint8_t* data, size_t count)
{
    // The request starts as Ignored with a cleared block, so every early return and unknown
    // command leaves it that way.
    ParsedRequest request{RequestKind::Ignored, ClearedRecord()};
    if (count < DISCOVERY_HEADER_SIZE || ReadU16(data) != DISCOVERY_MAGIC)
        return request;
    switch (ReadU16(data + 2)) {
    case SEARCH_REQUEST:
        request.kind = RequestKind::Search;
        break;
    case SET_REQUEST:
        request.kind = RequestKind::Set;
        // The header check above keeps the subtraction from going below zero. The min stops the
        // copy at one block even when the datagram is longer.
        std::memcpy(&request.block, data + DISCOVERY_HEADER_SIZE,
                    std::min(count - DISCOVERY_HEADER_SIZE, DEVICE_BLOCK_SIZE));
        break;
    default:
        break;
    }
    return request;
}

}  // namespace camsim
