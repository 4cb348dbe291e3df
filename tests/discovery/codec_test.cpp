// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "discovery/discovery_codec.h"

namespace {

// Builds a search-reply datagram of SEARCH_REPLY_SIZE bytes: the reply header, the device block
// copied verbatim after it, and extraFill in every byte past the block. A nonzero extraFill lets a
// test tell bytes the datagram carried from bytes the decoder has to zero.
std::vector<uint8_t> SearchReplyBytes(const DeviceRecord& block, uint8_t extraFill = 0)
{
    std::vector<uint8_t> bytes(SEARCH_REPLY_SIZE, extraFill);
    const uint8_t header[] = {0x44, 0x48, 0x01, 0x08};
    std::memcpy(bytes.data(), header, 4);
    std::memcpy(bytes.data() + 4, &block, DEVICE_BLOCK_SIZE);
    return bytes;
}

// Every field gets a distinct nonzero value, the reserved bytes included (0xA5, then the ramp
// 0xC0, 0xC1, …). A codec that dropped, moved or rewrote any byte would fail the byte-for-byte
// comparisons. The non-ASCII name checks that text comes back unchanged.
DeviceRecord SampleCamera()
{
    DeviceRecord r = ClearedRecord();
    PutFieldText(r.szIP, "192.168.1.10");
    PutFieldText(r.szMask, "255.255.255.0");
    PutFieldText(r.szGateway, "192.168.1.1");
    PutFieldText(r.szDns1, "8.8.8.8");
    PutFieldText(r.szDns2, "8.8.4.4");
    const uint8_t mac[6] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
    std::memcpy(r.byMac, mac, 6);
    r.nHttpPort = 8080;
    PutFieldText(r.szUID, "UID-0001");
    PutFieldText(r.szName, "Caméra Nord");
    PutFieldText(r.szVersion, "48.53.210.12");
    r.byReserved1 = 0xA5;
    r.byDhcp = 1;
    for (size_t i = 0; i < sizeof r.byReserved2; ++i)
        r.byReserved2[i] = static_cast<uint8_t>(0xC0 + i);
    return r;
}

TEST(DiscoveryCodec, SearchRequestIsTheFourHeaderBytes)
{
    const auto request = EncodeSearchRequest();
    // Across these tests the third byte picks search (0x01) or set (0x02), and the fourth marks a
    // request (0x01) or a reply (0x08).
    const std::vector<uint8_t> expected = {0x44, 0x48, 0x01, 0x01};
    EXPECT_EQ(std::vector<uint8_t>(request.begin(), request.end()), expected);
}

TEST(DiscoveryCodec, SetRequestCarriesTheWholeDeviceBlockAsStored)
{
    const DeviceRecord camera = SampleCamera();
    const auto request = EncodeSetRequest(camera);
    // 324 is the 4-byte header plus the 320-byte device block.
    ASSERT_EQ(request.size(), 324u);
    const uint8_t header[] = {0x44, 0x48, 0x02, 0x01};
    EXPECT_EQ(std::memcmp(request.data(), header, 4), 0);
    EXPECT_EQ(std::memcmp(request.data() + 4, &camera, 320), 0);
    // Little-endian port at datagram offset 90, reserved bytes echoed in place.
    EXPECT_EQ(request[90], 8080 & 0xFF);
    EXPECT_EQ(request[91], 8080 >> 8);
    // Bytes 300 to 323 close the block: byReserved1, byDhcp, then byReserved2 from 302. Its last
    // byte at 323 is ramp step 21, i.e. 22 bytes.
    EXPECT_EQ(request[300], 0xA5);
    EXPECT_EQ(request[301], 1);
    EXPECT_EQ(request[302], 0xC0);
    EXPECT_EQ(request[323], 0xC0 + 21);
}

TEST(DiscoveryCodec, SearchReplyRoundTripsEveryFieldAndDerivesFamily)
{
    DeviceRecord camera = SampleCamera();
    auto bytes = SearchReplyBytes(camera);
    // Past the 320-byte block lies the extra block. A DDNS password is placed inside it and its
    // first byte is marked, so the test checks that the decoder keeps extra bytes and that
    // DdnsPassword reads them.
    std::memcpy(bytes.data() + 4 + 320 + DDNS_PASSWORD_OFFSET, "ddns-secret", 11);
    bytes[4 + 320] = 0x77;

    const DecodedReply reply = DecodeReply(bytes.data(), bytes.size());
    ASSERT_EQ(reply.kind, ReplyKind::SearchReply);
    EXPECT_EQ(std::memcmp(&reply.record, &camera, DEVICE_BLOCK_SIZE), 0);
    // bSeen and nFamily are not in the datagram; the decoder derives them. For this version it
    // gives family 3.
    EXPECT_EQ(reply.record.bSeen, 1);
    EXPECT_EQ(reply.record.nFamily, 3);
    EXPECT_EQ(reply.record.extra[0], 0x77);
    EXPECT_EQ(DdnsPassword(reply.record), "ddns-secret");
    EXPECT_EQ(FieldText(reply.record.szName), "Caméra Nord");
    EXPECT_EQ(MacText(reply.record), "00:1A:2B:3C:4D:5E");
}

// Whatever the length, bytes a datagram does not carry read as zero and
// nothing beyond the datagram is touched.
TEST(DiscoveryCodec, ShortSearchRepliesDecodeWithMissingBytesZero)
{
    const DeviceRecord camera = SampleCamera();
    const auto full = SearchReplyBytes(camera, 0xEE);
    // Every length from the header alone up to the whole reply is tried. Block byte i must equal
    // datagram byte i+4 when the datagram is that long, otherwise zero. The 0xEE fill makes any
    // stale byte past the block visible.
    for (size_t length = 4; length <= full.size(); ++length) {
        std::vector<uint8_t> datagram(full.begin(), full.begin() + static_cast<long>(length));
        const DecodedReply reply = DecodeReply(datagram.data(), datagram.size());
        ASSERT_EQ(reply.kind, ReplyKind::SearchReply) << length;
        const auto* block = reinterpret_cast<const uint8_t*>(&reply.record);
        for (size_t i = 0; i < DEVICE_BLOCK_SIZE + EXTRA_BLOCK_SIZE; ++i) {
            const uint8_t expected = i + 4 < length ? full[i + 4] : 0;
            ASSERT_EQ(block[i], expected) << "length " << length << " byte " << i;
        }
        EXPECT_EQ(reply.record.bSeen, 1);
    }
}

TEST(DiscoveryCodec, HundredByteSearchReplyLeavesTheRestZero)
{
    const auto full = SearchReplyBytes(SampleCamera());
    // 100 bytes carry the header and the first 96 block bytes, so block bytes 96 and on must come
    // back zero.
    const DecodedReply reply = DecodeReply(full.data(), 100);
    ASSERT_EQ(reply.kind, ReplyKind::SearchReply);
    const auto* block = reinterpret_cast<const uint8_t*>(&reply.record);
    for (size_t i = 96; i < DEVICE_BLOCK_SIZE; ++i)
        ASSERT_EQ(block[i], 0) << i;
    EXPECT_EQ(reply.record.bSeen, 1);
    EXPECT_EQ(reply.record.nFamily, 5);  // the version never arrived
}

TEST(DiscoveryCodec, SetReplyReportsItsResultWhateverItsBlockHolds)
{
    // Arbitrary codes such as 0x1234 and -1 must pass through unchanged.
    for (int32_t code : {SET_OK, SET_ERR_AUTH, SET_ERR_RIGHTS, 0x1234, -1}) {
        std::vector<uint8_t> bytes(SET_REPLY_SIZE, 0xFF);
        const uint8_t header[] = {0x44, 0x48, 0x02, 0x08};
        std::memcpy(bytes.data(), header, 4);
        for (int i = 0; i < 4; ++i)
            bytes[324 + i] = static_cast<uint8_t>(static_cast<uint32_t>(code) >> (8 * i));
        const DecodedReply reply = DecodeReply(bytes.data(), bytes.size());
        ASSERT_EQ(reply.kind, ReplyKind::SetReply);
        EXPECT_EQ(reply.nResult, code);
        // The 0xFF fill shows the block is still copied, while bSeen stays 0: a set reply does not
        // mark a camera as seen.
        EXPECT_EQ(reply.record.byMac[0], 0xFF);
        EXPECT_EQ(reply.record.bSeen, 0);
    }
}

TEST(DiscoveryCodec, ForeignAndUnknownDatagramsAreNotReported)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        ReplyKind kind;
    };
    // NotOurs means the two magic bytes are absent or incomplete. Other means magic present but
    // not a known reply, which includes our own requests heard back.
    const Case cases[] = {
        {"swapped magic", {0x48, 0x44, 0x01, 0x08}, ReplyKind::NotOurs},
        {"empty", {}, ReplyKind::NotOurs},
        {"one byte of magic", {0x44}, ReplyKind::NotOurs},
        {"our own search request", {0x44, 0x48, 0x01, 0x01}, ReplyKind::Other},
        {"our own set request", {0x44, 0x48, 0x02, 0x01}, ReplyKind::Other},
        {"unknown command", {0x44, 0x48, 0x09, 0x08}, ReplyKind::Other},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeReply(c.bytes.data(), c.bytes.size()).kind, c.kind) << c.name;
}

// A 1024-byte receive buffer full of our magic: only the reply's 516 bytes are used.
TEST(DiscoveryCodec, LongDatagramUsesOnlyTheReplyBytes)
{
    std::vector<uint8_t> bytes(DISCOVERY_RECV_BUFFER_SIZE, 0x5A);
    const uint8_t header[] = {0x44, 0x48, 0x01, 0x08};
    std::memcpy(bytes.data(), header, 4);
    const DecodedReply reply = DecodeReply(bytes.data(), bytes.size());
    ASSERT_EQ(reply.kind, ReplyKind::SearchReply);
    // The datagram's fill reaching the last extra byte shows the extra block runs to the reply's
    // end.
    EXPECT_EQ(reply.record.extra[EXTRA_BLOCK_SIZE - 1], 0x5A);
    EXPECT_EQ(reply.record.bSeen, 1);
}

// Random bytes of every length up to past the receive buffer: decoding never
// reads outside the datagram (the sanitizer builds check) and classifies by
// the header alone.
TEST(DiscoveryCodec, RandomDatagramsDecodeSafely)
{
    // The fixed seed lets a failing round be rerun from its number. Lengths reach 63 bytes past
    // the receive buffer. Half the rounds are forced to begin with the magic so that they get past
    // the header check into decoding.
    std::mt19937 random(12345);
    for (int round = 0; round < 20000; ++round) {
        const size_t length = random() % (DISCOVERY_RECV_BUFFER_SIZE + 64);
        std::vector<uint8_t> bytes(length);
        for (uint8_t& b : bytes)
            b = static_cast<uint8_t>(random());
        if (length >= 2 && round % 2 == 0) {
            bytes[0] = 0x44;
            bytes[1] = 0x48;
        }
        const DecodedReply reply = DecodeReply(bytes.data(), bytes.size());
        const bool ours = length >= 2 && bytes[0] == 0x44 && bytes[1] == 0x48;
        // Classification hangs on the two magic bytes alone. Any search reply, whatever its body,
        // must get bSeen 1 and a family from 1 to 5.
        ASSERT_EQ(reply.kind == ReplyKind::NotOurs, !ours) << round;
        if (reply.kind == ReplyKind::SearchReply) {
            ASSERT_EQ(reply.record.bSeen, 1);
            ASSERT_GE(reply.record.nFamily, 1);
            ASSERT_LE(reply.record.nFamily, 5);
        }
    }
}

}  // namespace
