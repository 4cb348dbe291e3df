// SPDX-License-Identifier: GPL-3.0-or-later
// The engine on real sockets, inside the private network: a scripted camera
// socket on port 8600 answers the engine's requests with whatever a test needs.
#include <arpa/inet.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/fake_trace_viewer.h"
#include "discovery/discovery_codec.h"
#include "discovery/discovery_control.h"
#include "discovery/discovery_messages.h"
#include "discovery/find_h264_cam.h"

namespace {

using namespace std::chrono_literals;

sockaddr_in Address(const char* ip, uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, ip, &a.sin_addr);
    return a;
}

// A UDP socket standing in for a camera: it sees the engine's requests and
// sends replies to the requester, or broadcasts them.
class ScriptedCamera {
public:
    ScriptedCamera()
    {
        m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        setsockopt(m_fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        const sockaddr_in local = Address("0.0.0.0", DISCOVERY_CAMERA_PORT);
        m_bound = bind(m_fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
    }
    ~ScriptedCamera() { close(m_fd); }

    bool Bound() const { return m_bound; }

    // The next request, or an empty vector when none came within a second.
    std::vector<uint8_t> NextRequest()
    {
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, 1000) != 1)
            return {};
        std::vector<uint8_t> bytes(2048);
        socklen_t len = sizeof m_requester;
        const ssize_t n =
            recvfrom(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&m_requester), &len);
        bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return bytes;
    }

    const sockaddr_in& Requester() const { return m_requester; }

    void Reply(const std::vector<uint8_t>& bytes) { SendTo(m_requester, bytes); }

    void BroadcastReply(const std::vector<uint8_t>& bytes)
    {
        SendTo(Address("255.255.255.255", ntohs(m_requester.sin_port)), bytes);
    }

private:
    void SendTo(const sockaddr_in& to, const std::vector<uint8_t>& bytes)
    {
        ASSERT_EQ(sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to),
                  static_cast<ssize_t>(bytes.size()));
    }

    int m_fd;
    bool m_bound = false;
    sockaddr_in m_requester{};
};

std::vector<uint8_t> SearchReply(const char* ip, uint8_t macLast, const char* version = "48.10.20.1")
{
    DeviceRecord r = ClearedRecord();
    PutFieldText(r.szIP, ip);
    PutFieldText(r.szVersion, version);
    r.byMac[5] = macLast;
    r.nHttpPort = 80;
    std::vector<uint8_t> bytes(SEARCH_REPLY_SIZE, 0);
    const uint8_t header[] = {0x44, 0x48, 0x01, 0x08};
    std::memcpy(bytes.data(), header, 4);
    std::memcpy(bytes.data() + 4, &r, DEVICE_BLOCK_SIZE);
    return bytes;
}

std::vector<uint8_t> SetReply(int32_t code, uint8_t macLast = 0)
{
    std::vector<uint8_t> bytes(SET_REPLY_SIZE, 0);
    const uint8_t header[] = {0x44, 0x48, 0x02, 0x08};
    std::memcpy(bytes.data(), header, 4);
    bytes[4 + 80 + 5] = macLast;  // the device block's MAC
    std::memcpy(bytes.data() + SET_RESULT_OFFSET, &code, 4);
    return bytes;
}

struct Delivery {
    ReplyKind kind;
    int code;
    std::string ip;
    uint8_t bSeen;
    int nFamily;
};

// Collects what the engine's receive thread reports.
class Collector {
public:
    static void Notify(ReplyKind kind, int32_t code, const DeviceRecord* record, void* user)
    {
        auto* self = static_cast<Collector*>(user);
        std::lock_guard lock(self->m_lock);
        self->m_deliveries.push_back({kind, code, std::string(FieldText(record->szIP)), record->bSeen, record->nFamily});
        self->m_changed.notify_all();
    }

    // Waits until n deliveries arrived (or two seconds passed) and returns them.
    std::vector<Delivery> WaitFor(size_t n)
    {
        std::unique_lock lock(m_lock);
        m_changed.wait_for(lock, 2s, [&] { return m_deliveries.size() >= n; });
        return m_deliveries;
    }

    size_t Count()
    {
        std::lock_guard lock(m_lock);
        return m_deliveries.size();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Delivery> m_deliveries;
};

class EngineTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(camera.Bound());
        engine.SetBindIPAddr("127.0.0.1");
        ASSERT_EQ(engine.OpenListenThread(&Collector::Notify, &collector), 1);
    }

    void TearDown() override
    {
        engine.ResetBeforeClose();
        engine.CloseListenThread();
    }

    // Searches and checks that exactly a search request reached the camera.
    void SearchAndExpectRequest()
    {
        ASSERT_EQ(engine.Search(), 0);
        EXPECT_EQ(camera.NextRequest(), (std::vector<uint8_t>{0x44, 0x48, 0x01, 0x01}));
    }

    ScriptedCamera camera;
    Collector collector;
    CFindH264Cam engine;
};

TEST_F(EngineTest, SearchLeavesFromTheAdapterAddressAndPort8601)
{
    SearchAndExpectRequest();
    EXPECT_EQ(engine.LocalPort(), DISCOVERY_LOCAL_PORT);
    char from[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &camera.Requester().sin_addr, from, sizeof from);
    EXPECT_STREQ(from, "127.0.0.1");
    EXPECT_EQ(ntohs(camera.Requester().sin_port), DISCOVERY_LOCAL_PORT);
}

double ProcessCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Each search wakes the receive thread so that it is looking when the replies
// come; with nobody answering, that must stay a wake-up, not a spell of
// spinning per search (a laptop searching every two seconds pays for it).
TEST_F(EngineTest, UnansweredSearchesDoNotKeepTheReceiverSpinning)
{
    SearchAndExpectRequest();  // the first search may look for replies a while
    std::this_thread::sleep_for(50ms);
    const double before = ProcessCpuMs();
    constexpr int kSearches = 20;
    for (int i = 0; i < kSearches; ++i) {
        SearchAndExpectRequest();
        std::this_thread::sleep_for(30ms);
    }
    // Spinning for the replies' first 20 ms would take up to 400 ms here.
    const double used = ProcessCpuMs() - before;
    EXPECT_LT(used, 3.0 * kSearches) << "ms of CPU for " << kSearches << " searches";
    EXPECT_EQ(collector.Count(), 0u);
}

TEST_F(EngineTest, UnicastAndBroadcastRepliesAreBothDelivered)
{
    SearchAndExpectRequest();
    camera.Reply(SearchReply("127.0.1.1", 1, "48.10.20.1"));
    camera.BroadcastReply(SearchReply("10.20.30.40", 2, "48.53.210.12"));
    const auto got = collector.WaitFor(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].kind, ReplyKind::SearchReply);
    EXPECT_EQ(got[0].code, 4);
    EXPECT_EQ(got[0].ip, "127.0.1.1");
    EXPECT_EQ(got[0].bSeen, 1);
    EXPECT_EQ(got[0].nFamily, 4);
    EXPECT_EQ(got[1].code, 4);
    EXPECT_EQ(got[1].ip, "10.20.30.40");
    EXPECT_EQ(got[1].nFamily, 3);
}

TEST_F(EngineTest, SetRequestIsSentWholeAndItsResultDelivered)
{
    SearchAndExpectRequest();
    DeviceRecord record = ClearedRecord();
    PutFieldText(record.szIP, "127.0.1.9");
    record.byReserved2[21] = 0x99;
    ASSERT_EQ(engine.SendSet(record), 1);
    const auto request = camera.NextRequest();
    ASSERT_EQ(request.size(), SET_REQUEST_SIZE);
    EXPECT_EQ(std::memcmp(request.data() + 4, &record, DEVICE_BLOCK_SIZE), 0);

    camera.Reply(SetReply(SET_ERR_AUTH));
    const auto got = collector.WaitFor(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, ReplyKind::SetReply);
    EXPECT_EQ(got[0].code, SET_ERR_AUTH);
}

// Garbage must neither be reported nor stop the replies behind it: an empty
// datagram once left the socket readable forever, a datagram longer than the
// receive buffer was cut and decoded.
// Any host can send a set reply: only the camera a request went to decides
// its result, by the address it was sent to and the MAC the reply carries.
TEST_F(EngineTest, SetRepliesCountOnlyFromTheCameraAsked)
{
    SearchAndExpectRequest();
    DeviceRecord record = ClearedRecord();
    record.byMac[5] = 7;
    PutFieldText(record.szIP, "127.0.0.77");  // where the request moves the camera
    // The camera's current address: the scripted camera answers from 127.0.0.1.
    ASSERT_EQ(engine.SendSet(record, SetTarget{"127.0.0.1", false}), 1);
    ASSERT_EQ(camera.NextRequest().size(), SET_REQUEST_SIZE);

    const auto replyFrom = [&](const char* ip, const std::vector<uint8_t>& bytes) {
        const int host = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const sockaddr_in address = Address(ip, 0);
        ASSERT_EQ(bind(host, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(sendto(host, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&camera.Requester()),
                         sizeof camera.Requester()),
                  static_cast<ssize_t>(bytes.size()));
        close(host);
    };
    replyFrom("127.0.0.99", SetReply(SET_ERR_AUTH, 7));  // a foreign host elsewhere on the segment, first
    camera.Reply(SetReply(SET_ERR_RIGHTS, 8));           // the right address, another device's MAC
    camera.Reply(SetReply(SET_OK, 7));
    camera.Reply(SetReply(SET_ERR_AUTH, 0));             // a reply without a MAC counts by its address
    replyFrom("127.0.0.77", SetReply(SET_ERR_RIGHTS, 7));  // a camera that moved before it answered

    const auto got = collector.WaitFor(3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].code, SET_OK);
    EXPECT_EQ(got[1].code, SET_ERR_AUTH);
    EXPECT_EQ(got[2].code, SET_ERR_RIGHTS);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(collector.Count(), 3u) << "a set reply from another host or device was reported";
}

// --at sends to the camera's address alone, never to the broadcast address.
TEST_F(EngineTest, UnicastSetRequestGoesToTheCameraAlone)
{
    SearchAndExpectRequest();
    DeviceRecord record = ClearedRecord();
    record.byMac[5] = 7;
    // A device at 127.0.0.55 alone; the scripted camera hears only broadcasts and 127.0.0.1.
    const int device = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(device, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in at = Address("127.0.0.55", DISCOVERY_CAMERA_PORT);
    ASSERT_EQ(bind(device, reinterpret_cast<const sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(engine.SendSet(record, SetTarget{"127.0.0.55", true}), 1);
    pollfd p{device, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 1000), 1);
    uint8_t bytes[2048];
    EXPECT_EQ(recv(device, bytes, sizeof bytes, 0), static_cast<ssize_t>(SET_REQUEST_SIZE));
    close(device);
    EXPECT_TRUE(camera.NextRequest().empty()) << "the request went to the broadcast address too";
    EXPECT_EQ(engine.SendSet(record, SetTarget{"", true}), 0) << "unicast without an address";
    EXPECT_EQ(engine.SendSet(record, SetTarget{"127.0.0", true}), 0);
}

TEST_F(EngineTest, HostileDatagramsAreDroppedAndLaterRepliesStillArrive)
{
    SearchAndExpectRequest();
    std::vector<uint8_t> oversize = SearchReply("6.6.6.6", 6);
    oversize.resize(1500, 0x41);
    std::vector<uint8_t> wrongMagic = SearchReply("7.7.7.7", 7);
    std::swap(wrongMagic[0], wrongMagic[1]);
    camera.Reply({});
    camera.Reply(oversize);
    camera.Reply(wrongMagic);
    camera.Reply({0x44, 0x48, 0x03, 0x08});
    camera.Reply(SearchReply("127.0.1.2", 2));
    camera.BroadcastReply({});
    camera.BroadcastReply(SearchReply("127.0.1.3", 3));

    const auto got = collector.WaitFor(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].ip, "127.0.1.2");
    EXPECT_EQ(got[1].ip, "127.0.1.3");
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(collector.Count(), 2u) << "a dropped datagram was reported";
}

TEST_F(EngineTest, FallsBackToASystemPortWhen8601IsTaken)
{
    const int squatter = socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in taken = Address("0.0.0.0", DISCOVERY_LOCAL_PORT);
    ASSERT_EQ(bind(squatter, reinterpret_cast<const sockaddr*>(&taken), sizeof taken), 0);

    SearchAndExpectRequest();
    const uint16_t port = engine.LocalPort();
    EXPECT_NE(port, 0);
    EXPECT_NE(port, DISCOVERY_LOCAL_PORT);
    EXPECT_EQ(ntohs(camera.Requester().sin_port), port);
    camera.Reply(SearchReply("127.0.1.4", 4));
    camera.BroadcastReply(SearchReply("127.0.1.5", 5));
    EXPECT_EQ(collector.WaitFor(2).size(), 2u);
    close(squatter);
}

// With the address gone the send fails and the socket is closed; that is
// said once, and the searches after it reopen the socket quietly (counting as
// sent, so the owner's list ages) until the address is back.
TEST_F(EngineTest, VanishedAddressIsSaidOnceAndTheSocketReopensWhenItIsBack)
{
    FakeViewer viewer(TRACE_VIEWER_PRIMARY);
    SearchAndExpectRequest();
    ASSERT_EQ(std::system("ip addr del 127.0.0.1/8 dev lo"), 0);
    EXPECT_EQ(engine.Search(), 2);
    EXPECT_EQ(engine.LocalPort(), 0) << "the failed send left the socket open";
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(engine.Search(), 0) << "said again at search " << i;
        EXPECT_EQ(engine.LocalPort(), 0) << "bound to an address that is gone";
        EXPECT_TRUE(engine.AddressGone());
    }
    EXPECT_TRUE(viewer.NextContaining("discovery address 127.0.0.1 is gone"));
    EXPECT_FALSE(viewer.NextContaining("is gone", 200)) << "the trace says it once";
    ASSERT_EQ(std::system("ip addr add 127.0.0.1/8 dev lo"), 0);
    SearchAndExpectRequest();
    EXPECT_FALSE(engine.AddressGone());
    EXPECT_TRUE(viewer.NextContaining("discovery address 127.0.0.1 is back"));
    EXPECT_EQ(engine.LocalPort(), DISCOVERY_LOCAL_PORT);
    camera.Reply(SearchReply("127.0.1.6", 6));
    EXPECT_EQ(collector.WaitFor(1).size(), 1u);

    // A second outage is said again.
    ASSERT_EQ(std::system("ip addr del 127.0.0.1/8 dev lo"), 0);
    EXPECT_EQ(engine.Search(), 2);
    EXPECT_EQ(engine.Search(), 0);
    ASSERT_EQ(std::system("ip addr add 127.0.0.1/8 dev lo"), 0);
    SearchAndExpectRequest();
}

// An address that never worked is no outage: every search says the socket
// cannot be opened, also after a restart on an address that once worked.
TEST_F(EngineTest, AddressThatNeverWorkedFailsEverySearch)
{
    SearchAndExpectRequest();
    engine.ResetBeforeClose();
    engine.CloseListenThread();
    ASSERT_EQ(engine.OpenListenThread(&Collector::Notify, &collector), 1);
    ASSERT_EQ(std::system("ip addr del 127.0.0.1/8 dev lo"), 0);
    EXPECT_EQ(engine.Search(), 1);
    EXPECT_EQ(engine.Search(), 1);
    ASSERT_EQ(std::system("ip addr add 127.0.0.1/8 dev lo"), 0);
    engine.SetBindIPAddr("10.99.99.99");
    EXPECT_EQ(engine.Search(), 1);
    EXPECT_EQ(engine.Search(), 1);
    EXPECT_FALSE(engine.AddressGone());
}

TEST(EngineTrace, CarriesTheWholeBindAddress)
{
    FakeViewer viewer(TRACE_VIEWER_PRIMARY);
    CFindH264Cam engine;
    engine.SetBindIPAddr("192.168.100.200");
    auto line = viewer.NextContaining("SetBindIPAddr");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text, "\n SetBindIPAddr ip=192.168.100.200");

    engine.SetBindIPAddr("127.0.0.1");
    ASSERT_EQ(engine.InitSocket(), 1);
    line = viewer.NextContaining("inet_addr");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text, "\n inet_addr ip=127.0.0.1, nRandPort=8601");
    engine.CloseListenThread();
}

TEST_F(EngineTest, UnparsableBindAddressFailsTheSearch)
{
    engine.SetBindIPAddr("300.1.2.3");
    EXPECT_EQ(engine.Search(), 1);
    EXPECT_EQ(engine.LocalPort(), 0);
}

// The kernel doubles what it is asked for; the tests run privileged inside
// their namespace, so the request goes past the kernel's stock limit.
TEST_F(EngineTest, ReceiveBufferIsSizedForABurst)
{
    SearchAndExpectRequest();
    EXPECT_GE(engine.ReceiveBufferBytes(), 2 * DISCOVERY_RECV_BUFFER_BYTES);
}

TEST(Engine, CloseListenThreadWithoutAThreadStillClosesTheSocketAndCanStartAgain)
{
    CFindH264Cam engine;
    engine.SetBindIPAddr("127.0.0.1");
    ASSERT_EQ(engine.Search(), 0);
    ASSERT_EQ(engine.LocalPort(), DISCOVERY_LOCAL_PORT);
    engine.CloseListenThread();
    EXPECT_EQ(engine.LocalPort(), 0);

    // Reset for a new start: the next search opens a new socket.
    Collector collector;
    ASSERT_EQ(engine.OpenListenThread(&Collector::Notify, &collector), 1);
    ScriptedCamera camera;
    ASSERT_EQ(engine.Search(), 0);
    ASSERT_FALSE(camera.NextRequest().empty());
    camera.Reply(SearchReply("127.0.1.7", 7));
    EXPECT_EQ(collector.WaitFor(1).size(), 1u);
    engine.CloseListenThread();
}

// Closing and reopening the socket while replies pour in: the receive thread
// must never read a closed or reused descriptor, and stopping must not hang.
TEST(Engine, SocketHandOverUnderTrafficIsSafe)
{
    ScriptedCamera camera;
    Collector collector;
    CFindH264Cam engine;
    engine.SetBindIPAddr("127.0.0.1");
    ASSERT_EQ(engine.OpenListenThread(&Collector::Notify, &collector), 1);
    std::atomic<bool> stop{false};
    std::thread flood([&] {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        const sockaddr_in to = Address("127.0.0.1", DISCOVERY_LOCAL_PORT);
        const auto reply = SearchReply("127.0.1.8", 8);
        while (!stop)
            sendto(fd, reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        close(fd);
    });
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(engine.Search(), 0);
        engine.UninitSocket();
        engine.InitSocket();
    }
    // Replies pending at a close go with the socket; after all the hand-overs
    // the receive thread must still deliver what reaches the open socket.
    const size_t delivered = collector.Count();
    const bool more = collector.WaitFor(delivered + 1).size() > delivered;
    stop = true;
    flood.join();
    engine.ResetBeforeClose();
    engine.CloseListenThread();
    EXPECT_TRUE(more);
}

// What a running discovery hands its owner, recorded from the engine's and
// the worker's threads.
class RecordingOwner final : public IDiscoveryOwner {
public:
    void PostOwnerMessage(uint32_t nMessage, uintptr_t wParam) override
    {
        std::lock_guard lock(m_lock);
        if (nMessage == WM_DISCOVERY_EVENT)
            failures.push_back(static_cast<int>(wParam));
    }
    void PostSearchReply(std::unique_ptr<DeviceRecord> record) override
    {
        std::lock_guard lock(m_lock);
        replies.push_back(std::string(FieldText(record->szIP)));
        m_changed.notify_all();
    }
    void PostSetResult(int32_t nResult) override
    {
        std::lock_guard lock(m_lock);
        setResults.push_back(nResult);
    }

    bool WaitForReplyFrom(const std::string& ip)
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, 3s, [&] { return std::find(replies.begin(), replies.end(), ip) != replies.end(); });
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<int> failures;
    std::vector<std::string> replies;
    std::vector<int32_t> setResults;
};

// One datagram with the right magic from any host on the LAN must not pose as
// a worker failure (1, 2) or a camera (4): a set reply is only ever a set result.
TEST(DiscoveryOwner, SetRepliesOfEveryCodeReachTheOwnerOnlyAsTheThreeSetResults)
{
    ScriptedCamera camera;
    ASSERT_TRUE(camera.Bound());
    RecordingOwner owner;
    CFindH264Cam engine;
    CUpdateThread worker;
    ASSERT_EQ(StartDiscovery(engine, worker, "127.0.0.1", &owner), DiscoveryStartResult::Started);
    ASSERT_FALSE(camera.NextRequest().empty());
    // Set replies count only after a request to the camera that answers.
    DeviceRecord record = ClearedRecord();
    ASSERT_TRUE(worker.PostThreadMessage(WM_SEND_SET, std::make_unique<DeviceRecord>(record), {"127.0.0.1", false}));
    ASSERT_EQ(camera.NextRequest().size(), SET_REQUEST_SIZE);

    camera.Reply(SearchReply("127.0.1.1", 1));
    for (const int32_t code : {0, 1, 2, 3, 4, 5, 0x7FFF, SET_OK, SET_ERR_AUTH, SET_ERR_RIGHTS, 0x8003, -1})
        camera.Reply(SetReply(code));
    camera.Reply(SearchReply("127.0.1.2", 2));  // after all of them on the same socket
    EXPECT_TRUE(owner.WaitForReplyFrom("127.0.1.2"));
    StopDiscovery(engine, worker);

    EXPECT_EQ(owner.replies, (std::vector<std::string>{"127.0.1.1", "127.0.1.2"}));
    EXPECT_EQ(owner.setResults, (std::vector<int32_t>{SET_OK, SET_ERR_AUTH, SET_ERR_RIGHTS}));
    EXPECT_TRUE(owner.failures.empty());
}

}  // namespace
