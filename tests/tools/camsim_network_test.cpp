// SPDX-License-Identifier: GPL-3.0-or-later
// The simulator on a real socket, inside the private network namespace: a
// client broadcasts to port 8600 as the program does and reads the replies.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "camera_simulator.h"
#include "discovery/discovery_codec.h"

namespace camsim {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Builds the default cameras numbered 1 to count, so cameras[k-1] is camera k.
std::vector<SimCamera> DefaultCameras(size_t count)
{
    std::vector<SimCamera> cameras;
    for (size_t k = 1; k <= count; ++k)
        cameras.push_back(DefaultCamera(k));
    return cameras;
}

// Checks the condition every millisecond, returning true once it holds or false after limit has
// passed. The simulator's counters may lag behind datagrams the client already has, so they are
// awaited this way.
bool WaitFor(const std::function<bool()>& condition, milliseconds limit = milliseconds(2000))
{
    const auto end = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(milliseconds(1));
    }
    return true;
}

// One datagram as it arrived: its bytes, its sender, and its arrival time, which the pacing test
// uses to measure spread.
struct Received {
    std::vector<uint8_t> bytes;
    sockaddr_in from;
    Clock::time_point at;
};

// The client's side: a socket on 127.0.0.1 that sends the requests, and one on
// 0.0.0.0 at the same port, the only kind that receives replies broadcast to
// that port.
class TestClient {
public:
    // Binding to port 0 lets the kernel choose a free port. getsockname reads it back so the
    // broadcast socket can bind the very same port.
    TestClient()
    {
        m_unicast = OpenSocket(htonl(INADDR_LOOPBACK), 0);
        sockaddr_in bound{};
        socklen_t length = sizeof bound;
        getsockname(m_unicast, reinterpret_cast<sockaddr*>(&bound), &length);
        m_port = ntohs(bound.sin_port);
        // The two sockets can share the port only because OpenSocket sets SO_REUSEADDR on both.
        m_broadcast = OpenSocket(htonl(INADDR_ANY), m_port);
    }
    ~TestClient()
    {
        close(m_unicast);
        close(m_broadcast);
    }

    // A failed bind leaves a socket at -1, which makes the client not ready.
    bool Ready() const { return m_unicast >= 0 && m_broadcast >= 0; }
    uint16_t Port() const { return m_port; }
    int UnicastSocket() const { return m_unicast; }
    int BroadcastSocket() const { return m_broadcast; }

    void Send(const uint8_t* data, size_t size)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
        to.sin_port = htons(CAMERA_DISCOVERY_PORT);
        // An ASSERT in a helper returns only from this function; the calling test carries on.
        ASSERT_EQ(sendto(m_unicast, data, size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to),
                  static_cast<ssize_t>(size));
    }

    void SendSearch()
    {
        const auto search = EncodeSearchRequest();
        Send(search.data(), search.size());
    }

    // Reads until want datagrams have come, then a little longer to catch any
    // extra, or until the limit.
    static std::vector<Received> Receive(int fd, size_t want, milliseconds limit = milliseconds(2000))
    {
        std::vector<Received> got;
        auto end = Clock::now() + limit;
        std::vector<uint8_t> buffer(4096);
        for (;;) {
            // The remaining time is recomputed on each pass, so poll never waits past the
            // deadline.
            const auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now()).count();
            if (left <= 0)
                return got;
            pollfd fds{fd, POLLIN, 0};
            // A timeout or an interrupted poll falls back to the deadline check at the top.
            if (poll(&fds, 1, static_cast<int>(left)) <= 0)
                continue;
            Received r{};
            socklen_t length = sizeof r.from;
            // MSG_DONTWAIT keeps recvfrom from blocking even if poll reported data that is gone.
            const ssize_t n = recvfrom(fd, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                       reinterpret_cast<sockaddr*>(&r.from), &length);
            if (n < 0)
                continue;
            r.bytes.assign(buffer.begin(), buffer.begin() + n);
            r.at = Clock::now();
            got.push_back(std::move(r));
            // Once want datagrams are in, the deadline moves to at most 50 ms away to catch
            // extras. With want 0 this never happens, since got holds at least one entry here, so
            // the call listens for the whole limit.
            if (got.size() == want)
                end = std::min(end, Clock::now() + milliseconds(50));
        }
    }

    // Room for thousands of replies arriving at once.
    static void EnlargeReceiveBuffer(int fd)
    {
        // 64 << 20 is 64 MiB. SO_RCVBUFFORCE can pass the system maximum but needs privilege, so
        // when it is refused SO_RCVBUF is tried, which the kernel caps.
        const int size = 64 << 20;
        if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
            setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }

private:
    static int OpenSocket(in_addr_t address, uint16_t port)
    {
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        // SO_REUSEADDR lets the client's two sockets, and the simulator, share ports. SO_BROADCAST
        // is required to send to the broadcast address.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = address;
        local.sin_port = htons(port);
        // On bind failure the socket is closed and -1 is returned, which Ready reports.
        if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }

    int m_unicast = -1;
    int m_broadcast = -1;
    uint16_t m_port = 0;
};

class CamsimReplyMode : public testing::TestWithParam<ReplyDestination> {};

TEST_P(CamsimReplyMode, EveryCameraAnswersTheBroadcastSearch)
{
    SimulatorOptions options;
    options.replyTo = GetParam();
    CameraSimulator simulator(DefaultCameras(3), options);
    std::string why;
    ASSERT_TRUE(simulator.Start(&why)) << why;
    // Without a port option the simulator listens on the discovery port itself.
    EXPECT_EQ(simulator.Port(), CAMERA_DISCOVERY_PORT);

    TestClient client;
    ASSERT_TRUE(client.Ready());
    client.SendSearch();

    const bool broadcast = GetParam() == ReplyDestination::Broadcast;
    // A unicast reply goes to the sender, the unicast socket. A broadcast reply to the client's
    // port reaches only the socket bound to 0.0.0.0.
    const int expected = broadcast ? client.BroadcastSocket() : client.UnicastSocket();
    const int other = broadcast ? client.UnicastSocket() : client.BroadcastSocket();
    const std::vector<Received> replies = TestClient::Receive(expected, 3);
    ASSERT_EQ(replies.size(), 3u);
    for (size_t i = 0; i < replies.size(); ++i) {
        const DecodedReply decoded = DecodeReply(replies[i].bytes.data(), replies[i].bytes.size());
        EXPECT_EQ(replies[i].bytes.size(), SEARCH_REPLY_SIZE);
        EXPECT_EQ(decoded.kind, ReplyKind::SearchReply);
        // Replies must arrive in camera order, camera 1 first.
        EXPECT_EQ(FieldText(decoded.record.szName), "Camera " + std::to_string(i + 1));
        // Each reply must come from the discovery port.
        EXPECT_EQ(ntohs(replies[i].from.sin_port), CAMERA_DISCOVERY_PORT);
    }
    // Nothing may arrive on the other socket; with want 0, Receive listens the full 20 ms.
    EXPECT_TRUE(TestClient::Receive(other, 0, milliseconds(20)).empty());

    // The counter is awaited rather than read, since it may be updated after the datagram has
    // already arrived.
    ASSERT_TRUE(WaitFor([&] { return simulator.Counters().repliesSent == 3; }));
    EXPECT_EQ(simulator.Counters().searches, 1u);
    simulator.Stop();
}

INSTANTIATE_TEST_SUITE_P(Modes, CamsimReplyMode,
                         testing::Values(ReplyDestination::Unicast, ReplyDestination::Broadcast),
                         [](const testing::TestParamInfo<ReplyDestination>& info) {
                             return info.param == ReplyDestination::Unicast ? "Unicast" : "Broadcast";
                         });

TEST(CamsimNetwork, AcceptedSetChangesWhatTheNextSearchShows)
{
    CameraSimulator simulator(DefaultCameras(2), {});
    std::string why;
    ASSERT_TRUE(simulator.Start(&why)) << why;
    TestClient client;
    ASSERT_TRUE(client.Ready());

    client.SendSearch();
    const std::vector<Received> found = TestClient::Receive(client.UnicastSocket(), 2);
    ASSERT_EQ(found.size(), 2u);
    // The second camera's record is taken from its reply, so its reserved bytes go back as sent.
    // Only IP and port change, and the account is set to the default admin.
    DeviceRecord block = DecodeReply(found[1].bytes.data(), found[1].bytes.size()).record;
    PutFieldText(block.szIP, "127.0.4.4");
    block.nHttpPort = 8081;
    PutFieldText(block.szAccount, "admin");
    const auto set = EncodeSetRequest(block);
    client.Send(set.data(), set.size());

    const std::vector<Received> answer = TestClient::Receive(client.UnicastSocket(), 1);
    ASSERT_EQ(answer.size(), 1u);
    const DecodedReply reply = DecodeReply(answer[0].bytes.data(), answer[0].bytes.size());
    EXPECT_EQ(reply.kind, ReplyKind::SetReply);
    EXPECT_EQ(reply.nResult, SET_OK);

    client.SendSearch();
    const std::vector<Received> again = TestClient::Receive(client.UnicastSocket(), 2);
    ASSERT_EQ(again.size(), 2u);
    const DeviceRecord shown = DecodeReply(again[1].bytes.data(), again[1].bytes.size()).record;
    EXPECT_EQ(FieldText(shown.szIP), "127.0.4.4");
    EXPECT_EQ(shown.nHttpPort, 8081);
    EXPECT_EQ(simulator.Counters().setRequests, 1u);
    // Get(1) is the second camera. Zero reservedMismatches shows the set request carried its
    // reserved bytes unchanged.
    EXPECT_EQ(simulator.Cameras().Get(1).reservedMismatches, 0u);
}

// Real cameras answer from their own addresses; a client that judges set
// results by their sender depends on it.
TEST(CamsimNetwork, EveryCameraAnswersFromItsOwnAddress)
{
    std::vector<SimCamera> cameras = DefaultCameras(3);
    PutFieldText(cameras[2].record.szIP, "10.1.2.3");  // not this computer's: the route's choice
    CameraSimulator simulator(std::move(cameras), {});
    std::string why;
    ASSERT_TRUE(simulator.Start(&why)) << why;
    TestClient client;
    ASSERT_TRUE(client.Ready());

    client.SendSearch();
    const std::vector<Received> found = TestClient::Receive(client.UnicastSocket(), 3);
    ASSERT_EQ(found.size(), 3u);
    for (const Received& r : found) {
        const DeviceRecord camera = DecodeReply(r.bytes.data(), r.bytes.size()).record;
        char from[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &r.from.sin_addr, from, sizeof from);
        const std::string ip(FieldText(camera.szIP));
        EXPECT_EQ(from, ip == "10.1.2.3" ? "127.0.0.1" : ip);
    }
}

TEST(CamsimNetwork, BrokenDatagramsGoOutWholeBesideTheReplies)
{
    SimulatorOptions options;
    // All five misbehaviour flags are on.
    options.misbehave = {true, true, true, true, true};
    CameraSimulator simulator(DefaultCameras(1), options);
    std::string why;
    ASSERT_TRUE(simulator.Start(&why)) << why;
    TestClient client;
    ASSERT_TRUE(client.Ready());
    client.SendSearch();

    // One camera with every flag sends seven datagrams: six count as junk and one is the real
    // reply, the last to arrive.
    const std::vector<Received> got = TestClient::Receive(client.UnicastSocket(), 7);
    ASSERT_EQ(got.size(), 7u);
    const size_t sizes[] = {SEARCH_REPLY_SIZE, SHORT_REPLY_SIZE, 1500, 2000};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(got[i].bytes.size(), sizes[i]) << i;
    // The random datagram carries at least one byte, while the next one is zero-length and still
    // arrives as a datagram.
    EXPECT_GE(got[4].bytes.size(), 1u);
    EXPECT_TRUE(got[5].bytes.empty());
    EXPECT_EQ(DecodeReply(got[6].bytes.data(), got[6].bytes.size()).kind, ReplyKind::SearchReply);
    ASSERT_TRUE(WaitFor([&] { return simulator.Counters().junkSent == 6; }));
    EXPECT_EQ(simulator.Counters().repliesSent, 1u);
}

struct PaceCase {
    const char* name;
    bool burst;
    size_t cameras;
    milliseconds least;  // shortest possible time from first to last reply
    milliseconds most;
};

void PrintTo(const PaceCase& c, std::ostream* os)
{
    *os << c.name;
}

class CamsimPacing : public testing::TestWithParam<PaceCase> {};

TEST_P(CamsimPacing, SpreadsRepliesOrSendsThemAtOnce)
{
    const PaceCase& c = GetParam();
    SimulatorOptions options;
    options.burst = c.burst;
    // Outside burst mode replies are spaced 1000 µs apart.
    options.paceMicros = 1000;
    CameraSimulator simulator(DefaultCameras(c.cameras), options);
    std::string why;
    ASSERT_TRUE(simulator.Start(&why)) << why;
    TestClient client;
    ASSERT_TRUE(client.Ready());
    // Without a larger buffer the kernel could drop some of 5000 replies arriving together.
    TestClient::EnlargeReceiveBuffer(client.UnicastSocket());
    client.SendSearch();

    const std::vector<Received> got = TestClient::Receive(client.UnicastSocket(), c.cameras, milliseconds(5000));
    ASSERT_EQ(got.size(), c.cameras);
    const auto spread = got.back().at - got.front().at;
    EXPECT_GE(spread, c.least);
    EXPECT_LE(spread, c.most);
    // MAC byte 4 is the high byte of the camera number, so this checks that the last reply came
    // from the last camera: 200 >> 8 = 0, and 5000 >> 8 = 19 = 0x13.
    EXPECT_EQ(DecodeReply(got.back().bytes.data(), got.back().bytes.size()).record.byMac[4], c.cameras >> 8);
    ASSERT_TRUE(WaitFor([&] { return simulator.Counters().repliesSent == c.cameras; }));
}

INSTANTIATE_TEST_SUITE_P(Modes, CamsimPacing,
                         testing::Values(PaceCase{"Paced", false, 200, milliseconds(199), milliseconds(2000)},
                                         PaceCase{"Burst", true, 5000, milliseconds(0), milliseconds(1500)}),
                         [](const testing::TestParamInfo<PaceCase>& info) { return std::string(info.param.name); });

TEST(CamsimNetwork, StopReturnsPromptlyWithRepliesStillWaiting)
{
    SimulatorOptions options;
    // With 30 s of jitter the replies are held back, so most are still waiting when Stop is
    // called.
    options.jitterMs = 30000;
    CameraSimulator simulator(DefaultCameras(20), options);
    std::string why;
    ASSERT_TRUE(simulator.Start(&why)) << why;
    TestClient client;
    ASSERT_TRUE(client.Ready());
    client.SendSearch();
    ASSERT_TRUE(WaitFor([&] { return simulator.Counters().searches == 1; }));

    const auto before = Clock::now();
    simulator.Stop();
    EXPECT_LT(Clock::now() - before, milliseconds(200));
    // Fewer than 20 replies sent shows Stop did not wait for the held-back ones.
    EXPECT_LT(simulator.Counters().repliesSent, 20u);
}

TEST(CamsimNetwork, StartFailsWithAReason)
{
    // A socket without SO_REUSEADDR keeps the port to itself.
    const int holder = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    // A zeroed sockaddr_in binds any address at port 0, so the kernel picks the port, and
    // getsockname reads it back.
    ASSERT_EQ(bind(holder, reinterpret_cast<const sockaddr*>(&local), sizeof local), 0);
    socklen_t length = sizeof local;
    getsockname(holder, reinterpret_cast<sockaddr*>(&local), &length);

    SimulatorOptions options;
    options.port = ntohs(local.sin_port);
    CameraSimulator taken(DefaultCameras(1), options);
    std::string why;
    // The holder lacks SO_REUSEADDR, so the simulator's bind must fail and the reason must say so.
    EXPECT_FALSE(taken.Start(&why));
    EXPECT_NE(why.find("bind"), std::string::npos) << why;
    // The holder is closed before the second half, which needs no taken port.
    close(holder);

    options.port = 0;
    CameraSimulator simulator(DefaultCameras(1), options);
    ASSERT_TRUE(simulator.Start(&why)) << why;
    // Port() reports the port the kernel chose, not the 0 that was asked for.
    EXPECT_NE(simulator.Port(), 0);
    // Start is refused while the simulator is already running.
    EXPECT_FALSE(simulator.Start(&why));
    EXPECT_EQ(why, "already running");
}

}  // namespace
}  // namespace camsim
