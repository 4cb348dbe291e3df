// SPDX-License-Identifier: GPL-3.0-or-later
// Discovery figures on this machine, inside the private network:
//  - idle cost of the engine and worker with no camera answering, beside the
//    cost of a receive loop that polls every 0.3 ms;
//  - how fast a reply reaches the callback and how fast a stop ends the thread;
//  - a burst of 5000 simulated cameras answering one search as fast as the
//    simulator sends, and paced as gigabit and 100 Mbit/s LANs deliver them
//    into the receive buffer an unprivileged user gets;
//  - the first round of fresh engines: 5000 cameras answering the engine's
//    first search at gigabit pace, into a stock kernel's receive buffer.
// Figures are printed, never asserted.
#include <arpa/inet.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "camera_simulator.h"
#include "reply_builder.h"
#include "discovery/discovery_codec.h"
#include "discovery/discovery_control.h"
#include "discovery/find_h264_cam.h"
#include "discovery/discovery_owner.h"
#include "discovery/update_thread.h"
#include "support/private_network.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Counts search replies and remembers when the latest one arrived; replies
// come through the same filter and heap copy as the window's. The waiting
// thread is woken only once the count it waits for is reached, so counting
// costs the receive thread no more than the window's queued post would.
struct ReplyCounter final : public IDiscoveryOwner {
    std::atomic<uint64_t> replies{0};
    std::atomic<uint64_t> wanted{1};
    std::atomic<int64_t> lastAtNs{0};
    std::mutex lock;
    std::condition_variable arrived;

    void PostOwnerMessage(uint32_t, uintptr_t) override {}
    void PostSetResult(int32_t) override {}
    void PostSearchReply(std::unique_ptr<DeviceRecord>) override
    {
        lastAtNs = Clock::now().time_since_epoch().count();
        if (replies.fetch_add(1) + 1 >= wanted.load()) {
            std::lock_guard l(lock);
            arrived.notify_all();
        }
    }

    bool WaitFor(uint64_t n, Clock::duration timeout)
    {
        wanted = n;
        std::unique_lock l(lock);
        return arrived.wait_for(l, timeout, [&] { return replies.load() >= n; });
    }
};

void IdleCost()
{
    constexpr auto kSpan = 10s;
    ReplyCounter counter;
    CFindH264Cam engine;
    CUpdateThread worker;
    const double cpuBefore = CpuSeconds();
    const auto start = Clock::now();
    StartDiscovery(engine, worker, "127.0.0.1", &counter);
    std::this_thread::sleep_for(kSpan);
    StopDiscovery(engine, worker);
    const double ours = (CpuSeconds() - cpuBefore) / Seconds(Clock::now() - start) * 100;

    // The same wait done by polling with a 0.3 ms select time-out.
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    const double pollBefore = CpuSeconds();
    const auto pollStart = Clock::now();
    while (Clock::now() - pollStart < 3s) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fd, &set);
        timeval timeout{0, 300};
        select(fd + 1, &set, nullptr, nullptr, &timeout);
    }
    const double polling = (CpuSeconds() - pollBefore) / Seconds(Clock::now() - pollStart) * 100;
    close(fd);
    std::printf("idle cost: engine and worker %.3f %% of one core over %.0f s; 0.3 ms select poll %.1f %%\n", ours,
                Seconds(kSpan), polling);
}

void ReactionTimes()
{
    ReplyCounter counter;
    CFindH264Cam engine;
    engine.SetBindIPAddr("127.0.0.1");
    engine.OpenListenThread(&OnDiscoveryNotify, &counter);
    engine.Search();

    std::vector<uint8_t> reply(SEARCH_REPLY_SIZE, 0);
    const uint8_t header[] = {0x44, 0x48, 0x01, 0x08};
    std::memcpy(reply.data(), header, 4);
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(engine.LocalPort());
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);

    std::vector<double> replyUs;
    for (int i = 0; i < 200; ++i) {
        std::this_thread::sleep_for(2ms);  // let the receive thread go back to sleep
        const uint64_t before = counter.replies.load();
        const auto sent = Clock::now();
        sendto(fd, reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        counter.WaitFor(before + 1, 1s);
        replyUs.push_back(static_cast<double>(counter.lastAtNs.load() - sent.time_since_epoch().count()) / 1e3);
    }
    close(fd);
    engine.ResetBeforeClose();
    engine.CloseListenThread();

    std::vector<double> stopUs;
    for (int i = 0; i < 20; ++i) {
        CFindH264Cam e;
        e.SetBindIPAddr("127.0.0.1");
        e.OpenListenThread(&OnDiscoveryNotify, &counter);
        e.Search();
        std::this_thread::sleep_for(5ms);  // the receive thread is blocked waiting for replies
        const auto stop = Clock::now();
        e.CloseListenThread();
        stopUs.push_back(Seconds(Clock::now() - stop) * 1e6);
    }
    std::printf("reaction: reply to callback median %.0f us (max %.0f us); stop of a waiting receive thread "
                "median %.0f us (max %.0f us)\n",
                Median(replyUs), *std::max_element(replyUs.begin(), replyUs.end()), Median(stopUs),
                *std::max_element(stopUs.begin(), stopUs.end()));
}

constexpr size_t kBurstCameras = 5000;

// bufferRequest: what the engine asks of the kernel; 0 for its own choice.
void Burst(int bufferRequest)
{
    constexpr int kRounds = 5;
    std::vector<camsim::SimCamera> cameras;
    for (size_t i = 1; i <= kBurstCameras; ++i)
        cameras.push_back(camsim::DefaultCamera(i));
    camsim::SimulatorOptions options;
    options.burst = true;
    camsim::CameraSimulator simulator(cameras, options);
    std::string why;
    if (!simulator.Start(&why)) {
        std::printf("burst: simulator did not start: %s\n", why.c_str());
        return;
    }

    ReplyCounter counter;
    CFindH264Cam engine;
    if (bufferRequest > 0)
        engine.SetReceiveBufferRequest(bufferRequest, true);
    engine.SetBindIPAddr("127.0.0.1");
    engine.OpenListenThread(&OnDiscoveryNotify, &counter);
    double worstShare = 100;
    double rateSum = 0;
    for (int round = 0; round < kRounds; ++round) {
        const uint64_t before = counter.replies.load();
        const auto searched = Clock::now();
        engine.Search();
        counter.WaitFor(before + kBurstCameras, 3s);
        std::this_thread::sleep_for(100ms);  // stragglers, and nothing from the previous round left
        const uint64_t got = counter.replies.load() - before;
        const double span = static_cast<double>(counter.lastAtNs.load() - searched.time_since_epoch().count()) / 1e9;
        worstShare = std::min(worstShare, 100.0 * static_cast<double>(got) / kBurstCameras);
        rateSum += static_cast<double>(got) / span;
    }
    std::printf("burst: %zu cameras as fast as the simulator sends, %d searches: worst round "
                "delivered %.2f %% of replies; %.0f replies/s delivered (search to last reply); receive buffer "
                "granted %d bytes\n",
                kBurstCameras, kRounds, worstShare, rateSum / kRounds, engine.ReceiveBufferBytes());
    engine.ResetBeforeClose();
    engine.CloseListenThread();
    simulator.Stop();
}

// Sends every datagram to `to`, one each 1/perSecond seconds at most; it
// spins between sends, since sleeps cannot keep microsecond spacing. When the
// sender was held up (another process took its core), it goes on at the same
// pace instead of catching up: a LAN never delivers faster than its rate.
// Returns the rate achieved.
double SendPaced(const std::vector<std::vector<uint8_t>>& datagrams, const sockaddr_in& to, int perSecond)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    const auto interval = std::chrono::nanoseconds(1000000000LL / perSecond);
    const auto start = Clock::now();
    auto due = start;
    for (size_t i = 0; i < datagrams.size(); ++i) {
        auto now = Clock::now();
        while (now < due)
            now = Clock::now();
        sendto(fd, datagrams[i].data(), datagrams[i].size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        due = std::max(due, now - interval / 2) + interval;
    }
    const double span = Seconds(Clock::now() - start);
    close(fd);
    return static_cast<double>(datagrams.size()) / span;
}

// 5000 cameras answering one search at the pace a LAN delivers them, into the
// receive buffer an unprivileged desktop user gets, without forcing: the kernel
// doubles what is asked, within twice its stock limit (rmem_max 212992).
void PacedBurst(int perSecond, const char* lan, int bufferRequest)
{
    constexpr int kRounds = 5;
    std::vector<std::vector<uint8_t>> replies;
    for (size_t i = 1; i <= kBurstCameras; ++i)
        replies.push_back(camsim::BuildSearchReply(camsim::DefaultCamera(i).record));

    ReplyCounter counter;
    CFindH264Cam engine;
    engine.SetReceiveBufferRequest(bufferRequest, false);
    engine.SetBindIPAddr("127.0.0.1");
    engine.OpenListenThread(&OnDiscoveryNotify, &counter);
    engine.Search();  // opens the socket
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(engine.LocalPort());
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);

    double worstShare = 100;
    double sentRate = 0;
    for (int round = 0; round < kRounds; ++round) {
        const uint64_t before = counter.replies.load();
        sentRate += SendPaced(replies, to, perSecond);
        counter.WaitFor(before + kBurstCameras, 1s);
        std::this_thread::sleep_for(50ms);
        const uint64_t got = counter.replies.load() - before;
        worstShare = std::min(worstShare, 100.0 * static_cast<double>(got) / kBurstCameras);
    }
    // The ceiling this machine allows: the same datagrams into a bare
    // blocking receive loop with the same buffer, which does nothing with them.
    const int plain = socket(AF_INET, SOCK_DGRAM, 0);
    setsockopt(plain, SOL_SOCKET, SO_RCVBUF, &bufferRequest, sizeof bufferRequest);
    const timeval tenth{0, 100000};
    setsockopt(plain, SOL_SOCKET, SO_RCVTIMEO, &tenth, sizeof tenth);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.1", &local.sin_addr);
    bind(plain, reinterpret_cast<const sockaddr*>(&local), sizeof local);
    socklen_t len = sizeof local;
    getsockname(plain, reinterpret_cast<sockaddr*>(&local), &len);
    double plainWorst = 100;
    for (int round = 0; round < kRounds; ++round) {
        std::atomic<uint64_t> got{0};
        std::thread receiver([&] {
            std::vector<uint8_t> buffer(2048);
            while (got.load() < kBurstCameras && recv(plain, buffer.data(), buffer.size(), 0) > 0)
                got.fetch_add(1);
        });
        SendPaced(replies, local, perSecond);
        receiver.join();
        plainWorst = std::min(plainWorst, 100.0 * static_cast<double>(got.load()) / kBurstCameras);
    }
    close(plain);

    std::printf("burst, unprivileged buffer (%d bytes asked, %d granted): %zu replies paced as a %s LAN "
                "delivers them (%.0f/s asked, %.0f/s sent), %d rounds: worst round delivered %.2f %% (a bare receive "
                "loop: %.2f %%)\n",
                bufferRequest, engine.ReceiveBufferBytes(), kBurstCameras, lan, static_cast<double>(perSecond),
                sentRate / kRounds, kRounds, worstShare, plainWorst);
    engine.ResetBeforeClose();
    engine.CloseListenThread();
}

// Cameras answering a search: waits for the search on the discovery port,
// then sends the replies to its sender at the given pace.
class PacedResponder {
public:
    PacedResponder(const std::vector<std::vector<uint8_t>>& replies, int perSecond)
    {
        m_fd = socket(AF_INET, SOCK_DGRAM, 0);
        const int on = 1;
        setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        const timeval limit{3, 0};
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(DISCOVERY_CAMERA_PORT);
        if (bind(m_fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
            std::perror("discovery_bench: bind the responder");
            return;
        }
        m_thread = std::thread([this, &replies, perSecond] {
            uint8_t request[2048];
            sockaddr_in from{};
            socklen_t len = sizeof from;
            if (recvfrom(m_fd, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&from), &len) > 0)
                SendPaced(replies, from, perSecond);
        });
    }
    ~PacedResponder()
    {
        if (m_thread.joinable())
            m_thread.join();
        close(m_fd);
    }
    PacedResponder(const PacedResponder&) = delete;
    PacedResponder& operator=(const PacedResponder&) = delete;

private:
    int m_fd = -1;
    std::thread m_thread;
};

// The first search of a fresh engine is when its receive thread has had no
// reply yet to keep it awake: each run starts a new engine, with the stock
// kernel limit (rmem_max 212992) an unprivileged desktop user gets, and
// counts what reaches the callback of that first search's 5000 replies at
// gigabit pace.
void FirstRounds(int runs)
{
    constexpr int kGigabitPace = 200000;
    std::vector<std::vector<uint8_t>> replies;
    for (size_t i = 1; i <= kBurstCameras; ++i)
        replies.push_back(camsim::BuildSearchReply(camsim::DefaultCamera(i).record));
    std::vector<double> shares;
    int granted = 0;
    for (int run = 0; run < runs; ++run) {
        ReplyCounter counter;
        CFindH264Cam engine;
        engine.SetReceiveBufferRequest(212992, false);
        engine.SetBindIPAddr("127.0.0.1");
        engine.OpenListenThread(&OnDiscoveryNotify, &counter);
        {
            PacedResponder cameras(replies, kGigabitPace);
            engine.Search();
        }
        counter.WaitFor(kBurstCameras, 1s);
        std::this_thread::sleep_for(50ms);
        shares.push_back(100.0 * static_cast<double>(counter.replies.load()) / kBurstCameras);
        granted = engine.ReceiveBufferBytes();
        engine.ResetBeforeClose();
        engine.CloseListenThread();
        std::this_thread::sleep_for(200ms);  // the receive thread of the next engine starts asleep
    }
    // What this machine allows meanwhile: a bare blocking receive loop with
    // the same buffer sends the search and counts the replies, doing nothing
    // with them.
    std::vector<double> bare;
    for (int run = 0; run < runs; ++run) {
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        const int request = 212992;
        const int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &request, sizeof request);
        setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        // Ends after a second of silence; the cameras may be slow to start.
        const timeval second{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &second, sizeof second);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, "127.0.0.1", &local.sin_addr);
        bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local);
        uint64_t got = 0;
        std::thread receiver([&] {
            std::vector<uint8_t> buffer(2048);
            while (got < kBurstCameras && recv(fd, buffer.data(), buffer.size(), 0) > 0)
                ++got;
        });
        {
            PacedResponder cameras(replies, kGigabitPace);
            sockaddr_in everyone{};
            everyone.sin_family = AF_INET;
            everyone.sin_port = htons(DISCOVERY_CAMERA_PORT);
            everyone.sin_addr.s_addr = htonl(INADDR_BROADCAST);
            const auto search = EncodeSearchRequest();
            sendto(fd, search.data(), search.size(), 0, reinterpret_cast<const sockaddr*>(&everyone), sizeof everyone);
        }
        receiver.join();
        close(fd);
        bare.push_back(100.0 * static_cast<double>(got) / kBurstCameras);
        std::this_thread::sleep_for(200ms);
    }
    std::string each;
    for (const double share : shares) {
        char text[16];
        std::snprintf(text, sizeof text, "%s%.2f", each.empty() ? "" : ", ", share);
        each += text;
    }
    std::printf("first round, stock buffer (%d bytes granted): %zu replies at gigabit pace to a fresh engine's "
                "first search, %d runs: worst %.2f %% (each: %s); a bare receive loop: worst %.2f %%\n",
                granted, kBurstCameras, runs, *std::min_element(shares.begin(), shares.end()), each.c_str(),
                *std::min_element(bare.begin(), bare.end()));
}

}  // namespace

int main(int argc, char** argv)
{
    std::string why;
    if (!vistrel::InPrivateNetwork(&why)) {
        std::fprintf(stderr, "discovery_bench: run it inside a private network (bench/run): %s\n", why.c_str());
        return 1;
    }
    // discovery_bench first-rounds [RUNS]: only the first rounds of fresh engines.
    const bool firstRoundsOnly = argc > 1 && std::string(argv[1]) == "first-rounds";
    const int runs = argc > 2 ? std::max(5, std::atoi(argv[2])) : 10;
    FirstRounds(runs);
    if (firstRoundsOnly)
        return 0;
    Burst(0);
    // A desktop kernel's default limit (net.core.rmem_max 212992) grants this much.
    Burst(212992 / 2);
    // What a stock kernel grants for a small request, then for the engine's
    // own request, which a stock kernel caps at its limit (rmem_max 212992)
    // for an unprivileged user.
    for (const int request : {212992 / 2, 212992}) {
        PacedBurst(200000, "gigabit", request);
        PacedBurst(20000, "100 Mbit/s", request);
    }
    ReactionTimes();
    IdleCost();
    return 0;
}
