// SPDX-License-Identifier: GPL-3.0-or-later
#include "misbehaviour.h"

#include <cstdio>
#include <cstring>

#include "discovery/discovery_codec.h"
#include "reply_builder.h"
#include "sim_camera.h"

namespace camsim {

namespace {

// A camera that exists only inside one broken datagram.
DeviceRecord Ghost(uint8_t id, const char* what)
{
    // Starting from the default camera's record keeps every field valid, so a ghost differs only
    // in its MAC, IP and name.
    DeviceRecord r = DefaultCamera(1).record;
    // Bytes 4 and 5 complete the prefix: Ghost(3, ...) gets 02:56:53:FF:FF:03 and the address
    // 127.0.0.203.
    std::memcpy(r.byMac, GHOST_MAC_PREFIX, sizeof GHOST_MAC_PREFIX);
    r.byMac[4] = 0xFF;
    r.byMac[5] = id;
    char text[32];
    std::snprintf(text, sizeof text, "127.0.0.%u", 200u + id);
    PutFieldText(r.szIP, text);
    PutFieldText(r.szName, std::string("Ghost (") + what + ")");
    return r;
}

}  // namespace

bool ParseMisbehaviour(std::string_view list, Misbehaviour* out, std::string* why)
{
    Misbehaviour result;
    // Items are split on commas; a trailing comma ends the loop harmlessly, but an empty item
    // elsewhere, as in "short,,empty", is reported as unknown. A repeated item just sets the same
    // switch again, and "all" sets all five switches whatever comes before or after it.
    while (!list.empty()) {
        const size_t comma = list.find(',');
        const std::string_view item = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        if (item == "wrong-magic")
            result.wrongMagic = true;
        else if (item == "short")
            result.shortReply = true;
        else if (item == "oversize")
            result.oversize = true;
        else if (item == "random")
            result.randomBytes = true;
        else if (item == "empty")
            result.empty = true;
        else if (item == "all")
            result = Misbehaviour{true, true, true, true, true};
        else {
            // why may be null; out is left untouched on failure.
            if (why)
                *why = "unknown misbehaviour \"" + std::string(item) +
                       "\" (choose from wrong-magic, short, oversize, random, empty, all)";
            return false;
        }
    }
    *out = result;
    // out is written only once the whole list has parsed, so a bad item never leaves a partial set
    // of switches behind.
    return true;
}

std::vector<std::vector<uint8_t>> BuildJunkDatagrams(const Misbehaviour& switches, std::mt19937& random)
{
    std::vector<std::vector<uint8_t>> out;
    if (switches.wrongMagic) {
        std::vector<uint8_t> d = BuildSearchReply(Ghost(1, "wrong magic"));
        // Swapping the first two bytes reverses the magic's byte order and keeps the rest of a
        // valid reply.
        std::swap(d[0], d[1]);
        out.push_back(std::move(d));
    }
    if (switches.shortReply) {
        std::vector<uint8_t> d = BuildSearchReply(Ghost(2, "short"));
        d.resize(SHORT_REPLY_SIZE);
        out.push_back(std::move(d));
    }
    if (switches.oversize) {
        uint8_t id = 3;
        for (size_t size : OVERSIZE_REPLY_SIZES) {
            std::vector<uint8_t> d = BuildSearchReply(Ghost(id++, "oversize"));
            // Each size gets its own ghost (ids 3 and 4), padded with 0xA5 filler bytes.
            d.resize(size, 0xA5);
            out.push_back(std::move(d));
        }
    }
    if (switches.randomBytes) {
        // The lower bound of 1 ensures d[0] exists for the magic check below.
        std::uniform_int_distribution<size_t> length(1, RANDOM_DATAGRAM_MAX);
        std::uniform_int_distribution<int> byte(0, 255);
        std::vector<uint8_t> d(length(random));
        for (uint8_t& b : d)
            b = static_cast<uint8_t>(byte(random));
        // Odds of 2^-32 are still a flaky test: random bytes must never pass
        // for one of our datagrams.
        if (d[0] == (DISCOVERY_MAGIC & 0xFF))
            d[0] ^= 0xFF;
        out.push_back(std::move(d));
    }
    // The empty datagram is a zero-length vector and comes last, in the order the header promises.
    if (switches.empty)
        out.emplace_back();
    return out;
}

}  // namespace camsim
