// SPDX-License-Identifier: GPL-3.0-or-later
// Request bytes in, reply datagrams out: the cameras' side of discovery
// without a socket.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "camera_list.h"
#include "discovery/discovery_codec.h"
#include "discovery_responder.h"

namespace camsim {
namespace {

std::vector<SimCamera> DefaultCameras(size_t count)
{
    std::vector<SimCamera> cameras;
    for (size_t k = 1; k <= count; ++k)
        cameras.push_back(DefaultCamera(k));
    return cameras;
}

// Wraps a brace list of bytes in a vector so EXPECT_EQ can compare a few bytes of a datagram
// against expected ones and print both sides when they differ.
std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> bytes)
{
    return bytes;
}

// Copies whatever EncodeSetRequest returns into a vector, so a test can resize the request or pass
// it to Send.
std::vector<uint8_t> SetRequestFor(const DeviceRecord& block)
{
    const auto encoded = EncodeSetRequest(block);
    return {encoded.begin(), encoded.end()};
}

// Calls Respond without a destination; the unicast test calls Respond itself to pass the third
// argument.
Response Send(DiscoveryResponder& responder, const std::vector<uint8_t>& request)
{
    return responder.Respond(request.data(), request.size());
}

TEST(CamsimSearch, EveryCameraAnswersInOrderWithItsRecordAndWithoutCredentials)
{
    std::vector<SimCamera> cameras = DefaultCameras(3);
    // Only the middle camera gets a password, so the check below shows that search replies blank
    // it rather than copying the record as is.
    PutFieldText(cameras[1].record.szPassword, "secret");
    CameraList list(cameras);
    DiscoveryResponder responder(list, {});

    const auto search = EncodeSearchRequest();
    const Response response = responder.Respond(search.data(), search.size());

    ASSERT_EQ(response.kind, RequestKind::Search);
    ASSERT_EQ(response.datagrams.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const OutgoingDatagram& d = response.datagrams[i];
        ASSERT_EQ(d.bytes.size(), SEARCH_REPLY_SIZE);
        // Every search reply starts with the header bytes 0x44 0x48 0x01 0x08; with default
        // options no reply is junk and none is delayed.
        EXPECT_EQ(Bytes({d.bytes[0], d.bytes[1], d.bytes[2], d.bytes[3]}), Bytes({0x44, 0x48, 0x01, 0x08}));
        EXPECT_FALSE(d.junk);
        EXPECT_EQ(d.delayMs, 0u);

        // The expected body is the camera's own record with account and password zeroed. The fixed
        // block lies right after the four header bytes, and the extra block follows it.
        DeviceRecord expected = cameras[i].record;
        std::memset(expected.szAccount, 0, sizeof expected.szAccount);
        std::memset(expected.szPassword, 0, sizeof expected.szPassword);
        EXPECT_EQ(std::memcmp(d.bytes.data() + 4, &expected, DEVICE_BLOCK_SIZE), 0);
        EXPECT_EQ(std::memcmp(d.bytes.data() + 4 + DEVICE_BLOCK_SIZE, expected.extra, EXTRA_BLOCK_SIZE), 0);

        // Decoding the reply must give back the camera's MAC; the set tests rely on this to build
        // a request from camera 2's reply.
        const DecodedReply decoded = DecodeReply(d.bytes.data(), d.bytes.size());
        EXPECT_EQ(decoded.kind, ReplyKind::SearchReply);
        EXPECT_EQ(MacText(decoded.record), MacText(cameras[i].record));
    }
    // One search request counts once, however many cameras answer it.
    EXPECT_EQ(responder.Searches(), 1u);
}

// Datagrams no camera answers, and requests that carry more than they need.
struct IgnoredCase {
    const char* name;
    std::vector<uint8_t> request;
    // The kind Respond reports for the request.
    RequestKind kind;
    // How many datagrams the responder returns.
    size_t replies;
};

// Lets gtest print a case by its name instead of dumping its fields.
void PrintTo(const IgnoredCase& c, std::ostream* os)
{
    *os << c.name;
}

class CamsimOddRequest : public testing::TestWithParam<IgnoredCase> {};

TEST_P(CamsimOddRequest, IsAnsweredOnlyWhenItIsAWholeRequest)
{
    CameraList list(DefaultCameras(2));
    DiscoveryResponder responder(list, {});
    const Response response = Send(responder, GetParam().request);
    EXPECT_EQ(response.kind, GetParam().kind);
    EXPECT_EQ(response.datagrams.size(), GetParam().replies);
    // Only requests classed as Ignored raise the Ignored counter. "SetWithoutBlock" is classed as
    // Set and gets no replies, yet is not counted as ignored.
    EXPECT_EQ(responder.Ignored(), GetParam().kind == RequestKind::Ignored ? 1u : 0u);
}

// A complete search header padded to 600 bytes with 0x5A. Bytes beyond the header do not stop both
// cameras from answering.
std::vector<uint8_t> SearchWithTail()
{
    std::vector<uint8_t> request = {0x44, 0x48, 0x01, 0x01};
    request.resize(600, 0x5A);
    return request;
}

// Anything shorter than four bytes, a swapped header, the responder's own reply headers (0x08 in
// the fourth byte) and an unknown command are all ignored. A set header with no block is
// recognised as Set but draws no reply.
INSTANTIATE_TEST_SUITE_P(
    Requests, CamsimOddRequest,
    testing::Values(IgnoredCase{"Empty", {}, RequestKind::Ignored, 0},
                    IgnoredCase{"OneByte", {0x44}, RequestKind::Ignored, 0},
                    IgnoredCase{"HeaderCut", {0x44, 0x48, 0x01}, RequestKind::Ignored, 0},
                    IgnoredCase{"WrongMagic", {0x48, 0x44, 0x01, 0x01}, RequestKind::Ignored, 0},
                    IgnoredCase{"OwnSearchReply", {0x44, 0x48, 0x01, 0x08}, RequestKind::Ignored, 0},
                    IgnoredCase{"OwnSetReply", {0x44, 0x48, 0x02, 0x08}, RequestKind::Ignored, 0},
                    IgnoredCase{"UnknownCommand", {0x44, 0x48, 0x03, 0x01}, RequestKind::Ignored, 0},
                    IgnoredCase{"SetWithoutBlock", {0x44, 0x48, 0x02, 0x01}, RequestKind::Set, 0},
                    IgnoredCase{"SearchWithTrailingBytes", SearchWithTail(), RequestKind::Search, 2}),
    [](const testing::TestParamInfo<IgnoredCase>& info) { return std::string(info.param.name); });

// A set request built from camera 2's search reply, as the client does it.
struct SetCase {
    const char* name;
    // Change made to camera 2 before the list copies it; nullptr leaves the camera as built.
    std::function<void(SimCamera&)> camera;
    // Edit made to the request block after the new settings and credentials are written. It can
    // therefore override any of them.
    std::function<void(DeviceRecord&)> request;
    // Expected nResult for each reply; an empty list means no camera answers.
    std::vector<int32_t> results;  // one per answering camera
    // Whether camera 2 takes the new settings and counts one accepted set.
    bool applied;
    // Expected reservedMismatches on camera 2 after the one request.
    uint64_t mismatches;
};

void PrintTo(const SetCase& c, std::ostream* os)
{
    *os << c.name;
}

class CamsimSet : public testing::TestWithParam<SetCase> {};

// Writes the fields a client changes. It is applied both to the request and to the expected
// record, so the final comparison holds exactly when the camera applied the settings. The name
// includes a non-ASCII character.
void NewSettings(DeviceRecord& r)
{
    PutFieldText(r.szIP, "127.0.9.9");
    PutFieldText(r.szMask, "255.255.0.0");
    PutFieldText(r.szGateway, "127.0.9.1");
    PutFieldText(r.szDns1, "127.0.9.2");
    PutFieldText(r.szDns2, "127.0.9.3");
    r.nHttpPort = 8080;
    PutFieldText(r.szName, "Entrée nord");
    r.byDhcp = 1;
}

TEST_P(CamsimSet, AnswersAndAppliesAsTheCredentialsAndRightsAllow)
{
    const SetCase& c = GetParam();
    std::vector<SimCamera> cameras = DefaultCameras(3);
    PutFieldText(cameras[1].record.szPassword, "secret");
    if (c.camera)
        c.camera(cameras[1]);
    // Snapshot taken after the case's changes but before the list copies the cameras; it is the
    // baseline for what a set must not alter.
    const SimCamera before = cameras[1];
    CameraList list(cameras);
    DiscoveryResponder responder(list, {});

    const auto search = EncodeSearchRequest();
    // Datagram 1 is camera 2's reply, since replies follow camera order. Its record comes back
    // with blank credentials, so they are filled in below as a client would.
    DeviceRecord block = DecodeReply(Send(responder, {search.begin(), search.end()}).datagrams[1].bytes.data(),
                                     SEARCH_REPLY_SIZE)
                             .record;
    NewSettings(block);
    PutFieldText(block.szAccount, "admin");
    PutFieldText(block.szPassword, "secret");
    // Runs last, so a case can replace the credentials or MAC just written.
    c.request(block);
    const std::vector<uint8_t> request = SetRequestFor(block);
    const Response response = Send(responder, request);

    EXPECT_EQ(response.kind, RequestKind::Set);
    EXPECT_EQ(responder.SetRequests(), 1u);
    ASSERT_EQ(response.datagrams.size(), c.results.size());
    for (size_t i = 0; i < c.results.size(); ++i) {
        const std::vector<uint8_t>& reply = response.datagrams[i].bytes;
        ASSERT_EQ(reply.size(), SET_REPLY_SIZE);
        EXPECT_EQ(Bytes({reply[0], reply[1], reply[2], reply[3]}), Bytes({0x44, 0x48, 0x02, 0x08}));
        // Every request byte after the four-byte header reappears at the same offset in the reply;
        // only the header differs.
        EXPECT_TRUE(std::equal(request.begin() + 4, request.end(), reply.begin() + 4)) << "block not echoed";
        const DecodedReply decoded = DecodeReply(reply.data(), reply.size());
        EXPECT_EQ(decoded.kind, ReplyKind::SetReply);
        EXPECT_EQ(decoded.nResult, c.results[i]);
    }

    // Get(1) returns camera 2's state after the request, including its counters.
    const SimCamera after = list.Get(1);
    // The mismatch counter moves whether or not the set is applied; setsAccepted moves only when
    // it is.
    EXPECT_EQ(after.reservedMismatches, c.mismatches);
    EXPECT_EQ(after.setsAccepted, c.applied ? 1u : 0u);
    // What the camera never takes from a set request.
    EXPECT_EQ(MacText(after.record), MacText(before.record));
    EXPECT_EQ(FieldText(after.record.szUID), FieldText(before.record.szUID));
    EXPECT_EQ(FieldText(after.record.szVersion), FieldText(before.record.szVersion));
    EXPECT_EQ(FieldText(after.record.szAccount), FieldText(before.record.szAccount));
    EXPECT_EQ(FieldText(after.record.szPassword), FieldText(before.record.szPassword));
    EXPECT_EQ(std::memcmp(after.record.extra, before.record.extra, EXTRA_BLOCK_SIZE), 0);

    // The next search answers from the settings the camera now has.
    const DeviceRecord shown =
        DecodeReply(Send(responder, {search.begin(), search.end()}).datagrams[1].bytes.data(), SEARCH_REPLY_SIZE)
            .record;
    // What the next search should show: the old record, with the new settings added only if the
    // set applied. The password stays blank either way.
    DeviceRecord expected = before.record;
    if (c.applied)
        NewSettings(expected);
    EXPECT_EQ(FieldText(shown.szIP), FieldText(expected.szIP));
    EXPECT_EQ(FieldText(shown.szMask), FieldText(expected.szMask));
    EXPECT_EQ(FieldText(shown.szGateway), FieldText(expected.szGateway));
    EXPECT_EQ(FieldText(shown.szDns1), FieldText(expected.szDns1));
    EXPECT_EQ(FieldText(shown.szDns2), FieldText(expected.szDns2));
    EXPECT_EQ(shown.nHttpPort, expected.nHttpPort);
    EXPECT_EQ(FieldText(shown.szName), FieldText(expected.szName));
    EXPECT_EQ(shown.byDhcp, expected.byDhcp);
    EXPECT_EQ(FieldText(shown.szPassword), "");

    // Cameras the request was not addressed to keep their settings.
    EXPECT_EQ(FieldText(list.Get(0).record.szIP), "127.0.1.1");
    EXPECT_EQ(FieldText(list.Get(2).record.szIP), "127.0.1.3");
}

// Any credential failure gives SET_ERR_AUTH. A camera without rights gives SET_ERR_RIGHTS only
// when the credentials pass; with a wrong password as well, the auth error wins. An unknown MAC
// gets no reply. Reserved bytes that differ are counted once but do not block the set.
INSTANTIATE_TEST_SUITE_P(
    Requests, CamsimSet,
    testing::Values(
        SetCase{"Accepted", nullptr, [](DeviceRecord&) {}, {SET_OK}, true, 0},
        SetCase{"WrongPassword", nullptr, [](DeviceRecord& r) { PutFieldText(r.szPassword, "guess"); },
                {SET_ERR_AUTH}, false, 0},
        SetCase{"EmptyPassword", nullptr, [](DeviceRecord& r) { PutFieldText(r.szPassword, ""); },
                {SET_ERR_AUTH}, false, 0},
        SetCase{"WrongAccount", nullptr, [](DeviceRecord& r) { PutFieldText(r.szAccount, "root"); },
                {SET_ERR_AUTH}, false, 0},
        SetCase{"NoRights", [](SimCamera& c) { c.canChangeSettings = false; }, [](DeviceRecord&) {},
                {SET_ERR_RIGHTS}, false, 0},
        SetCase{"NoRightsAndWrongPassword", [](SimCamera& c) { c.canChangeSettings = false; },
                [](DeviceRecord& r) { PutFieldText(r.szPassword, "guess"); }, {SET_ERR_AUTH}, false, 0},
        SetCase{"OtherMac", nullptr, [](DeviceRecord& r) { r.byMac[5] = 0x77; }, {}, false, 0},
        SetCase{"ReservedBytesRebuilt", nullptr,
                [](DeviceRecord& r) {
                    // Clears the reserved fields the search reply carried, so they no longer match
                    // the camera's. The set still succeeds, and one mismatch is counted.
                    r.byReserved1 = 0;
                    std::memset(r.byReserved2, 0, sizeof r.byReserved2);
                },
                {SET_OK}, true, 1},
        SetCase{"OneReservedByteChanged", nullptr, [](DeviceRecord& r) { r.byReserved2[21] ^= 1; }, {SET_OK},
                true, 1},
        SetCase{"MismatchCountedEvenWhenRefused", nullptr,
                [](DeviceRecord& r) {
                    // One flipped reserved bit together with a wrong password: the mismatch is
                    // still counted although the set is refused.
                    r.byReserved1 ^= 1;
                    PutFieldText(r.szPassword, "guess");
                },
                {SET_ERR_AUTH}, false, 1}),
    [](const testing::TestParamInfo<SetCase>& info) { return std::string(info.param.name); });

// Camera 3 takes camera 1's MAC and a different password. The request is camera 1's whole record,
// so its own credentials go along. Both cameras answer, in list order: camera 1 accepts and camera
// 3 refuses on auth.
TEST(CamsimSet, EveryCameraSharingTheMacAnswers)
{
    std::vector<SimCamera> cameras = DefaultCameras(3);
    std::memcpy(cameras[2].record.byMac, cameras[0].record.byMac, 6);
    PutFieldText(cameras[2].record.szPassword, "other");
    CameraList list(cameras);
    DiscoveryResponder responder(list, {});

    DeviceRecord block = cameras[0].record;
    const Response response = Send(responder, SetRequestFor(block));

    ASSERT_EQ(response.sets.size(), 2u);
    EXPECT_EQ(response.sets[0].camera, 0u);
    EXPECT_EQ(response.sets[0].result, SET_OK);
    EXPECT_EQ(response.sets[1].camera, 2u);
    EXPECT_EQ(response.sets[1].result, SET_ERR_AUTH);
    // The target MAC as colon-separated hex, here camera 1's default MAC.
    EXPECT_EQ(response.targetMac, "02:56:53:00:00:01");
}

// A request sent to one address reaches only the camera there, as on a real
// LAN; sent to the broadcast address it reaches every camera with the MAC.
// Each reply leaves from the address of the camera that sends it.
TEST(CamsimSet, UnicastRequestReachesOnlyTheCameraAtThatAddress)
{
    struct Case {
        const char* destination;
        // Indices of the cameras expected to answer, in list order.
        std::vector<size_t> answering;
    };
    // Camera 3 shares camera 1's MAC. Sending to either address reaches that camera alone. The
    // broadcast address and an empty destination both reach the two cameras. An address no camera
    // holds reaches none.
    const Case cases[] = {{"127.0.1.3", {2}}, {"127.0.1.1", {0}}, {"255.255.255.255", {0, 2}}, {"", {0, 2}},
                          {"127.0.1.9", {}}};
    for (const Case& c : cases) {
        std::vector<SimCamera> cameras = DefaultCameras(3);
        std::memcpy(cameras[2].record.byMac, cameras[0].record.byMac, 6);
        CameraList list(cameras);
        DiscoveryResponder responder(list, {});
        const std::vector<uint8_t> request = SetRequestFor(cameras[0].record);
        // The third argument is the address the request was sent to.
        const Response response = responder.Respond(request.data(), request.size(), c.destination);
        std::vector<size_t> answering;
        std::vector<std::string> from;
        for (const SetOutcome& outcome : response.sets)
            answering.push_back(outcome.camera);
        for (const OutgoingDatagram& datagram : response.datagrams)
            from.push_back(datagram.from);
        EXPECT_EQ(answering, c.answering) << c.destination;
        std::vector<std::string> expectedFrom;
        // Each reply's sender must be the szIP of the camera that answered.
        for (size_t i : c.answering)
            expectedFrom.emplace_back(FieldText(cameras[i].record.szIP));
        EXPECT_EQ(from, expectedFrom) << c.destination;
    }
}

// A foreign host answers first, from its own address; the camera still acts.
TEST(CamsimSet, ForeignHostAnswersEverySetRequestFirst)
{
    std::vector<SimCamera> cameras = DefaultCameras(1);
    CameraList list(cameras);
    ResponderOptions options;
    // With this set, a datagram from that address answering SET_ERR_AUTH is added before the
    // camera's own reply.
    options.foreignSetReplier = "127.0.0.99";
    DiscoveryResponder responder(list, options);
    const Response response = Send(responder, SetRequestFor(cameras[0].record));
    ASSERT_EQ(response.datagrams.size(), 2u);
    EXPECT_EQ(response.datagrams[0].from, "127.0.0.99");
    EXPECT_EQ(DecodeReply(response.datagrams[0].bytes.data(), response.datagrams[0].bytes.size()).nResult,
              SET_ERR_AUTH);
    EXPECT_EQ(response.datagrams[1].from, "127.0.1.1");
    EXPECT_EQ(DecodeReply(response.datagrams[1].bytes.data(), response.datagrams[1].bytes.size()).nResult, SET_OK);
    // The foreign answer is only a datagram; sets lists just the camera's outcome.
    ASSERT_EQ(response.sets.size(), 1u);
}

TEST(CamsimSet, ShortRequestReadsMissingBytesAsZero)
{
    // Cut right after the HTTP port: everything later reads as zero, so this
    // camera has an empty account and zero reserved bytes to accept it.
    std::vector<SimCamera> cameras = DefaultCameras(1);
    PutFieldText(cameras[0].record.szAccount, "");
    cameras[0].record.byReserved1 = 0;
    std::memset(cameras[0].record.byReserved2, 0, sizeof cameras[0].record.byReserved2);
    CameraList list(cameras);
    DiscoveryResponder responder(list, {});

    DeviceRecord block = cameras[0].record;
    PutFieldText(block.szIP, "127.0.5.5");
    std::vector<uint8_t> request = SetRequestFor(block);
    // Keeps the four header bytes plus every block byte before szUID.
    request.resize(4 + offsetof(DeviceRecord, szUID));
    const Response response = Send(responder, request);

    ASSERT_EQ(response.sets.size(), 1u);
    EXPECT_EQ(response.sets[0].result, SET_OK);
    // Both the camera's reserved bytes and the missing ones read as zero, so no mismatch is
    // flagged.
    EXPECT_FALSE(response.sets[0].reservedMismatch);
    EXPECT_EQ(FieldText(list.Get(0).record.szIP), "127.0.5.5");
    EXPECT_EQ(FieldText(list.Get(0).record.szName), "") << "the name was not in the request";
}

// Each misbehaviour switch adds its own broken datagrams ahead of the replies.
struct JunkCase {
    const char* name;
    // Designated initializers in the cases enable one switch each.
    Misbehaviour switches;
    std::vector<size_t> sizes;  // 0 for the random one, whose size varies
    // Runs on every junk datagram of a round.
    std::function<void(const std::vector<uint8_t>&)> check;
};

void PrintTo(const JunkCase& c, std::ostream* os)
{
    *os << c.name;
}

class CamsimMisbehaviour : public testing::TestWithParam<JunkCase> {};

// A ghost datagram carries the search-reply command in bytes 2 and 3, and a MAC beginning with the
// four GHOST_MAC_PREFIX bytes at the MAC's offset past the header. The size assertion guards those
// reads; on failure it returns from this helper only.
void IsGhost(const std::vector<uint8_t>& d)
{
    ASSERT_GE(d.size(), 4 + offsetof(DeviceRecord, nHttpPort));
    EXPECT_EQ(Bytes({d[2], d[3]}), Bytes({0x01, 0x08}));
    EXPECT_TRUE(std::equal(GHOST_MAC_PREFIX, GHOST_MAC_PREFIX + 4, d.begin() + 4 + offsetof(DeviceRecord, byMac)));
}

TEST_P(CamsimMisbehaviour, SendsItsDatagramsBeforeTheCameras)
{
    const JunkCase& c = GetParam();
    CameraList list(DefaultCameras(2));
    ResponderOptions options;
    options.misbehave = c.switches;
    // A fixed seed makes the random sizes and delays repeat from run to run.
    options.seed = 7;
    DiscoveryResponder responder(list, options);

    // Twenty rounds give random junk several draws, while each round must still yield exactly the
    // listed junk ahead of both camera replies.
    for (int round = 0; round < 20; ++round) {
        const Response response = Send(responder, {0x44, 0x48, 0x01, 0x01});
        // Junk count plus the two camera replies. Oversize adds two datagrams, of 1500 and 2000
        // bytes.
        ASSERT_EQ(response.datagrams.size(), c.sizes.size() + 2);
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            const OutgoingDatagram& d = response.datagrams[i];
            EXPECT_TRUE(d.junk);
            if (c.sizes[i] != 0) {
                EXPECT_EQ(d.bytes.size(), c.sizes[i]);
            }
            c.check(d.bytes);
        }
        for (size_t i = c.sizes.size(); i < response.datagrams.size(); ++i) {
            EXPECT_FALSE(response.datagrams[i].junk);
            EXPECT_EQ(DecodeReply(response.datagrams[i].bytes.data(), SEARCH_REPLY_SIZE).kind,
                      ReplyKind::SearchReply);
        }
    }
}

// WrongMagic swaps the first two bytes, so the decoder reports NotOurs. Short, Oversize and
// WrongMagic keep the ghost body. Random stays between 1 and RANDOM_DATAGRAM_MAX bytes and never
// starts with 0x44. Empty sends zero bytes.
INSTANTIATE_TEST_SUITE_P(
    Switches, CamsimMisbehaviour,
    testing::Values(
        JunkCase{"WrongMagic", {.wrongMagic = true}, {SEARCH_REPLY_SIZE},
                 [](const std::vector<uint8_t>& d) {
                     EXPECT_EQ(Bytes({d[0], d[1]}), Bytes({0x48, 0x44}));
                     EXPECT_EQ(DecodeReply(d.data(), d.size()).kind, ReplyKind::NotOurs);
                     IsGhost(d);
                 }},
        JunkCase{"Short", {.shortReply = true}, {SHORT_REPLY_SIZE},
                 [](const std::vector<uint8_t>& d) {
                     EXPECT_EQ(Bytes({d[0], d[1]}), Bytes({0x44, 0x48}));
                     IsGhost(d);
                 }},
        JunkCase{"Oversize", {.oversize = true}, {1500, 2000},
                 [](const std::vector<uint8_t>& d) {
                     EXPECT_EQ(Bytes({d[0], d[1]}), Bytes({0x44, 0x48}));
                     IsGhost(d);
                 }},
        JunkCase{"Random", {.randomBytes = true}, {0},
                 [](const std::vector<uint8_t>& d) {
                     EXPECT_GE(d.size(), 1u);
                     EXPECT_LE(d.size(), RANDOM_DATAGRAM_MAX);
                     EXPECT_NE(d[0], 0x44);
                 }},
        JunkCase{"Empty", {.empty = true}, {0}, [](const std::vector<uint8_t>& d) { EXPECT_TRUE(d.empty()); }}),
    [](const testing::TestParamInfo<JunkCase>& info) { return std::string(info.param.name); });

TEST(CamsimMisbehaviour, OnlySearchesDrawJunk)
{
    std::vector<SimCamera> cameras = DefaultCameras(1);
    CameraList list(cameras);
    ResponderOptions options;
    // Five trues, one per switch.
    options.misbehave = {true, true, true, true, true};
    DiscoveryResponder responder(list, options);
    // Junk is drawn only by searches: a set request gets just the camera's reply, and an ignored
    // datagram gets nothing.
    EXPECT_EQ(Send(responder, SetRequestFor(cameras[0].record)).datagrams.size(), 1u);
    EXPECT_TRUE(Send(responder, {0x48, 0x44, 0x01, 0x01}).datagrams.empty());
}

TEST(CamsimJitter, DelaysEachReplyWithinTheLimit)
{
    // Fifty replies give enough samples to see the delays spread. Seed 1 makes the draw
    // repeatable.
    CameraList list(DefaultCameras(50));
    ResponderOptions options;
    options.jitterMs = 40;
    options.seed = 1;
    DiscoveryResponder responder(list, options);

    std::set<uint32_t> delays;
    for (const OutgoingDatagram& d : Send(responder, {0x44, 0x48, 0x01, 0x01}).datagrams) {
        EXPECT_LE(d.delayMs, 40u);
        delays.insert(d.delayMs);
    }
    // Delays fall between 0 and 40 ms; more than 10 distinct values among 50 replies shows they
    // are drawn, not fixed.
    EXPECT_GT(delays.size(), 10u) << "the delays should spread, not repeat one value";
}

}  // namespace
}  // namespace camsim
