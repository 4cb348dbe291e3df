// SPDX-License-Identifier: GPL-3.0-or-later
// Broken datagrams the simulator can add to its answer to every search, so that
// tests prove the client survives what faulty or foreign devices send.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace camsim {

struct Misbehaviour {
    bool wrongMagic = false;   // a whole search reply starting 48 44 instead of 44 48
    bool shortReply = false;   // the first 100 bytes of a search reply
    bool oversize = false;     // search replies padded to 1500 and to 2000 bytes
    bool randomBytes = false;  // 1 to 1472 random bytes, never starting with the magic
    bool empty = false;        // a zero-length datagram

    bool Any() const { return wrongMagic || shortReply || oversize || randomBytes || empty; }
};

// "wrong-magic,short,oversize,random,empty" in any order and subset, or "all".
bool ParseMisbehaviour(std::string_view list, Misbehaviour* out, std::string* why);

// Every broken search reply carries a camera of its own, with a MAC starting
// 02:56:53:FF:FF, so a test can tell whether the client took it for a camera.
constexpr uint8_t GHOST_MAC_PREFIX[4] = {0x02, 0x56, 0x53, 0xFF};

constexpr size_t SHORT_REPLY_SIZE = 100;
constexpr size_t OVERSIZE_REPLY_SIZES[] = {1500, 2000};
constexpr size_t RANDOM_DATAGRAM_MAX = 1472;

// The datagrams the switches ask for, in the order of the fields above.
std::vector<std::vector<uint8_t>> BuildJunkDatagrams(const Misbehaviour& switches, std::mt19937& random);

}  // namespace camsim
