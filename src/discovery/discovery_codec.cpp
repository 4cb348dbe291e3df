// SPDX-License-Identifier: GPL-3.0-or-later
#include "discovery/discovery_codec.h"

#include <algorithm>
#include <cstring>

namespace {

void PutHeader(uint8_t* out, uint16_t command)
{
    // The magic and the command are each written low byte first, whatever the host order.
    out[0] = DISCOVERY_MAGIC & 0xFF;
    out[1] = DISCOVERY_MAGIC >> 8;
    out[2] = command & 0xFF;
    out[3] = command >> 8;
}

uint16_t ReadU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

int32_t ReadI32(const uint8_t* p)
{
    // The value is assembled unsigned and then cast, so no shift reaches the sign bit.
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

}  // namespace

std::array<uint8_t, SEARCH_REQUEST_SIZE> EncodeSearchRequest()
{
    // A search request is the header alone.
    std::array<uint8_t, SEARCH_REQUEST_SIZE> out{};
    PutHeader(out.data(), SEARCH_REQUEST);
    return out;
}

std::array<uint8_t, SET_REQUEST_SIZE> EncodeSetRequest(const DeviceRecord& record)
{
    std::array<uint8_t, SET_REQUEST_SIZE> out{};
    PutHeader(out.data(), SET_REQUEST);
    // Only the first 320 bytes of the record are sent, as stored (little-endian is asserted);
    // extra, bSeen and nFamily stay behind.
    std::memcpy(out.data() + DISCOVERY_HEADER_SIZE, &record, DEVICE_BLOCK_SIZE);
    return out;
}

DecodedReply DecodeReply(const uint8_t* data, size_t count)
{
    // Only the part of the datagram that a search reply can use matters; the
    // rest of the receive buffer would have stayed zero.
    uint8_t buf[SEARCH_REPLY_SIZE] = {};
    // A short datagram reads as zeros past its end. Example: 2 bytes carrying the magic give
    // command 0 and kind Other.
    if (count > 0)
        std::memcpy(buf, data, std::min(count, sizeof buf));

    // The record starts zeroed, so a set reply's extra and derived fields stay 0.
    DecodedReply reply{ReplyKind::Other, 0, ClearedRecord()};
    if (ReadU16(buf) != DISCOVERY_MAGIC) {
        reply.kind = ReplyKind::NotOurs;
        return reply;
    }
    switch (ReadU16(buf + 2)) {
    case SEARCH_REPLY:
        reply.kind = ReplyKind::SearchReply;
        std::memcpy(&reply.record, buf + DISCOVERY_HEADER_SIZE, DEVICE_BLOCK_SIZE);
        std::memcpy(reply.record.extra, buf + DISCOVERY_HEADER_SIZE + DEVICE_BLOCK_SIZE, EXTRA_BLOCK_SIZE);
        // Only search replies are marked as seen and given a family derived from the version text.
        reply.record.bSeen = 1;
        reply.record.nFamily = ClassifyFamily(FieldText(reply.record.szVersion));
        break;
    case SET_REPLY:
        reply.kind = ReplyKind::SetReply;
        std::memcpy(&reply.record, buf + DISCOVERY_HEADER_SIZE, DEVICE_BLOCK_SIZE);
        // The result follows the device block at byte 324, inside the 516-byte buffer.
        reply.nResult = ReadI32(buf + SET_RESULT_OFFSET);
        break;
    default:
        break;
    }
    return reply;
}
