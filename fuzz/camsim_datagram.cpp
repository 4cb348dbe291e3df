// SPDX-License-Identifier: GPL-3.0-or-later
// A datagram on the simulated cameras' discovery port: the request parser and
// the responder behind it. Whatever the simulated cameras send back must decode
// in the client as the reply it claims to be.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "camera_list.h"
#include "discovery/discovery_codec.h"
#include "discovery_responder.h"
#include "fuzz_check.h"
#include "request_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const camsim::ParsedRequest parsed = camsim::ParseRequest(data, size);
    if (parsed.kind == camsim::RequestKind::Set) {
        // A short set datagram carries only the bytes after its header, so at most
        // DEVICE_BLOCK_SIZE of the block are compared and the rest of the parsed block must be
        // zero-filled.
        const size_t carried = size - DISCOVERY_HEADER_SIZE < DEVICE_BLOCK_SIZE ? size - DISCOVERY_HEADER_SIZE
                                                                                : DEVICE_BLOCK_SIZE;
        const auto* block = reinterpret_cast<const uint8_t*>(&parsed.block);
        FUZZ_CHECK(std::memcmp(block, data + DISCOVERY_HEADER_SIZE, carried) == 0);
        for (size_t i = carried; i < sizeof parsed.block; ++i)
            FUZZ_CHECK(block[i] == 0);
    }

    // Two default cameras and a fixed seed give the responder the same starting setup for every
    // input.
    camsim::CameraList cameras({camsim::DefaultCamera(1), camsim::DefaultCamera(2)});
    camsim::ResponderOptions options;
    options.seed = 1;
    camsim::DiscoveryResponder responder(cameras, options);
    const camsim::Response response = responder.Respond(data, size);
    // The responder must classify the datagram exactly as the parser did.
    FUZZ_CHECK(response.kind == parsed.kind);
    FUZZ_CHECK(response.sets.size() <= 1);  // the two cameras have different MACs

    size_t searchReplies = 0;
    for (const camsim::OutgoingDatagram& datagram : response.datagrams) {
        // Each outgoing datagram goes through the client's own decoder, so the simulator's bytes
        // are judged as the client reads them.
        const DecodedReply reply = DecodeReply(datagram.bytes.data(), datagram.bytes.size());
        if (parsed.kind == camsim::RequestKind::Search) {
            FUZZ_CHECK(reply.kind == ReplyKind::SearchReply);
            FUZZ_CHECK(datagram.bytes.size() == SEARCH_REPLY_SIZE);
            ++searchReplies;
        } else {
            FUZZ_CHECK(parsed.kind == camsim::RequestKind::Set);
            FUZZ_CHECK(reply.kind == ReplyKind::SetReply);
            FUZZ_CHECK(datagram.bytes.size() == SET_REPLY_SIZE);
            // A set reply carries one of the three known results and echoes the requested block
            // byte for byte.
            FUZZ_CHECK(reply.nResult == SET_OK || reply.nResult == SET_ERR_AUTH || reply.nResult == SET_ERR_RIGHTS);
            FUZZ_CHECK(std::memcmp(&reply.record, &parsed.block, DEVICE_BLOCK_SIZE) == 0);
        }
    }
    // A search gets one reply per listed camera, and an ignored request gets no datagram at all.
    FUZZ_CHECK(parsed.kind != camsim::RequestKind::Search || searchReplies == cameras.Size());
    FUZZ_CHECK(parsed.kind != camsim::RequestKind::Ignored || response.datagrams.empty());
    return 0;
}
