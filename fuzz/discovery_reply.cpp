// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes that arrive on the discovery socket: the decoder and everything the
// program derives from a decoded camera (field texts, MAC text, "Mode" letter).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "discovery/discovery_codec.h"
#include "fuzz_check.h"

namespace {

template <size_t N>
void CheckField(const char (&field)[N])
{
    const std::string_view text = FieldText(field);
    FUZZ_CHECK(text.size() <= N);
    FUZZ_CHECK(text.find('\0') == std::string_view::npos);
}

// The datagram's byte at offset i as a receive buffer cleared to zeros holds it.
uint8_t Received(const uint8_t* data, size_t size, size_t i)
{
    return i < size ? data[i] : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const DecodedReply reply = DecodeReply(data, size);
    const bool ours = Received(data, size, 0) == 0x44 && Received(data, size, 1) == 0x48;
    FUZZ_CHECK((reply.kind == ReplyKind::NotOurs) == !ours);

    if (reply.kind == ReplyKind::SearchReply || reply.kind == ReplyKind::SetReply) {
        const auto* block = reinterpret_cast<const uint8_t*>(&reply.record);
        for (size_t i = 0; i < DEVICE_BLOCK_SIZE; ++i)
            FUZZ_CHECK(block[i] == Received(data, size, DISCOVERY_HEADER_SIZE + i));
        const DeviceRecord& r = reply.record;
        CheckField(r.szIP);
        CheckField(r.szMask);
        CheckField(r.szGateway);
        CheckField(r.szDns1);
        CheckField(r.szDns2);
        CheckField(r.szUID);
        CheckField(r.szName);
        CheckField(r.szVersion);
        CheckField(r.szAccount);
        CheckField(r.szPassword);
        FUZZ_CHECK(MacText(r).size() == 17);
        // A set request built from the record sends its block back unchanged.
        const auto request = EncodeSetRequest(r);
        FUZZ_CHECK(std::memcmp(request.data() + DISCOVERY_HEADER_SIZE, &r, DEVICE_BLOCK_SIZE) == 0);
    }
    if (reply.kind == ReplyKind::SearchReply) {
        const DeviceRecord& r = reply.record;
        FUZZ_CHECK(r.bSeen == 1);
        FUZZ_CHECK(r.nFamily >= 1 && r.nFamily <= 5);
        FUZZ_CHECK(r.nFamily == ClassifyFamily(FieldText(r.szVersion)));
        FUZZ_CHECK(!ModeText(r.nFamily).empty());
        for (size_t i = 0; i < EXTRA_BLOCK_SIZE; ++i)
            FUZZ_CHECK(r.extra[i] == Received(data, size, DISCOVERY_HEADER_SIZE + DEVICE_BLOCK_SIZE + i));
        FUZZ_CHECK(DdnsPassword(r).size() <= DDNS_PASSWORD_SIZE);
    }
    if (reply.kind == ReplyKind::SetReply) {
        int32_t result = 0;
        for (size_t i = 0; i < 4; ++i)
            result |= static_cast<int32_t>(static_cast<uint32_t>(Received(data, size, SET_RESULT_OFFSET + i)) << (8 * i));
        FUZZ_CHECK(reply.nResult == result);
    }

    // The version text classifier also sees whatever a camera put in the field,
    // of any length: the whole input as one text.
    const int family = ClassifyFamily(std::string_view(reinterpret_cast<const char*>(data), size));
    FUZZ_CHECK(family >= 1 && family <= 5);
    return 0;
}
