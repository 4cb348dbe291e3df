// SPDX-License-Identifier: GPL-3.0-or-later
#include "reply_builder.h"

#include <cstring>

#include "discovery/discovery_codec.h"

namespace camsim {

namespace {

// Little-endian: 0x1234 is written as 0x34 then 0x12.
void PutU16(uint8_t* out, uint16_t value)
{
    out[0] = value & 0xFF;
    out[1] = value >> 8;
}

// Every datagram starts with the magic in bytes 0-1 and the command in bytes 2-3.
void PutHeader(uint8_t* out, uint16_t command)
{
    PutU16(out, DISCOVERY_MAGIC);
    PutU16(out + 2, command);
}

}  // namespace

std::vector<uint8_t> BuildSearchReply(const DeviceRecord& camera)
{
    // Only this copy is blanked. The caller's record keeps the credentials the camera checks set
    // requests against.
    DeviceRecord shown = camera;
    // Cameras never disclose their credentials; the client must ask the user.
    std::memset(shown.szAccount, 0, sizeof shown.szAccount);
    std::memset(shown.szPassword, 0, sizeof shown.szPassword);

    std::vector<uint8_t> out(SEARCH_REPLY_SIZE);
    PutHeader(out.data(), SEARCH_REPLY);
    // The device block is the first DEVICE_BLOCK_SIZE bytes of the record's memory. The extra
    // block follows it directly.
    std::memcpy(out.data() + DISCOVERY_HEADER_SIZE, &shown, DEVICE_BLOCK_SIZE);
    std::memcpy(out.data() + DISCOVERY_HEADER_SIZE + DEVICE_BLOCK_SIZE, shown.extra, EXTRA_BLOCK_SIZE);
    return out;
}

std::vector<uint8_t> BuildSetReply(const DeviceRecord& block, int32_t result)
{
    std::vector<uint8_t> out(SET_REPLY_SIZE);
    PutHeader(out.data(), SET_REPLY);
    std::memcpy(out.data() + DISCOVERY_HEADER_SIZE, &block, DEVICE_BLOCK_SIZE);
    // The result is stored little-endian through its unsigned form, so -1 becomes FF FF FF FF at
    // SET_RESULT_OFFSET.
    const uint32_t code = static_cast<uint32_t>(result);
    for (size_t i = 0; i < 4; ++i)
        out[SET_RESULT_OFFSET + i] = static_cast<uint8_t>(code >> (8 * i));
    return out;
}

}  // namespace camsim
