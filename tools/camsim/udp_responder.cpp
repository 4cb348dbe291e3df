// SPDX-License-Identifier: GPL-3.0-or-later
#include "udp_responder.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "discovery/discovery_codec.h"
#include "support/private_network.h"

namespace camsim {

namespace {

// Datagrams longer than this are cut to 2048 bytes by recvmsg, and the responder sees only that
// first part, with count giving the cut length.
constexpr size_t RECEIVE_BUFFER_SIZE = 2048;
// Bounds on one turn of the loop, so that a flood in one direction never
// starves the other or delays Stop().
constexpr size_t RECEIVES_PER_TURN = 64;
// Once SendDue has sent this many datagrams, it returns to the loop, so incoming requests and the
// wake descriptor are checked even while a backlog remains.
constexpr size_t SENDS_PER_TURN = 1024;
// Burst mode passes this many datagrams to one sendmmsg call; paced mode passes one at a time.
constexpr size_t BURST_BATCH = 64;
// 4 MiB is requested; a failed setsockopt for this size is ignored in Start.
constexpr int SEND_BUFFER_BYTES = 4 << 20;

// Gives the dotted IPv4 address, a colon and the port in host byte order, for log lines.
std::string AddressText(const sockaddr_in& address)
{
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(address.sin_port));
}

// A code with no known name is printed in decimal.
std::string ResultText(int32_t result)
{
    switch (result) {
    case SET_OK: return "accepted (0x8000)";
    case SET_ERR_AUTH: return "wrong account or password (0x8001)";
    case SET_ERR_RIGHTS: return "no right to change settings (0x8002)";
    default: return std::to_string(result);
    }
}

// Reads errno, so it must run before any other call that could change errno. It always returns
// false, so a caller can return its result directly.
bool Fail(std::string* why, const std::string& what)
{
    if (why)
        *why = what + ": " + std::strerror(errno);
    return false;
}

}  // namespace

// The schedule gets a spacing of zero in burst mode and paceMicros otherwise. In burst mode
// SendDue also takes batches of BURST_BATCH instead of single datagrams.
UdpResponder::UdpResponder(DiscoveryResponder& responder, const SimulatorOptions& options)
    : m_responder(responder),
      m_options(options),
      m_schedule(options.burst ? std::chrono::microseconds(0) : std::chrono::microseconds(options.paceMicros))
{
}

// If Start never succeeded, Stop only calls CloseAll, which skips any descriptor still at -1.
UdpResponder::~UdpResponder()
{
    Stop();
}

bool UdpResponder::Start(std::string* why)
{
    // Assigning a new std::thread over one that is still joinable would call std::terminate, so a
    // second Start is refused.
    if (m_thread.joinable()) {
        if (why)
            *why = "already running";
        return false;
    }
    // The replies go wherever requests come from, and broadcasts go to every
    // host on the segment: never on a network that is not the test's own.
    std::string reason;
    if (!vistrel::InPrivateNetwork(&reason)) {
        if (why)
            *why = "not inside a private network namespace (" + reason + "); run through scripts/netns-run";
        return false;
    }

    // The socket is non-blocking. When the socket is drained, recvmsg returns -1 and
    // ReceiveAvailable stops. When the send buffer is full, sendmmsg fails with EAGAIN and
    // SendBatch treats the socket as full.
    m_socket = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_socket < 0)
        return Fail(why, "socket");
    const int on = 1;
    // SO_BROADCAST is required for replies sent to 255.255.255.255. IP_PKTINFO makes recvmsg
    // report each request's destination address, which ReceiveAvailable reads.
    if (setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        setsockopt(m_socket, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0 ||
        setsockopt(m_socket, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) != 0) {
        // Fail is called before CloseAll so that errno still holds the setsockopt error.
        Fail(why, "setsockopt");
        CloseAll();
        return false;
    }
    // A burst of thousands of replies must not fail for want of buffer; the
    // kernel caps this at its limit, which is fine.
    setsockopt(m_socket, SOL_SOCKET, SO_SNDBUF, &SEND_BUFFER_BYTES, sizeof SEND_BUFFER_BYTES);

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    // With port 0 the kernel chooses a port, and getsockname below reads back the real one.
    address.sin_port = htons(m_options.port);
    if (bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        Fail(why, "bind 0.0.0.0:" + std::to_string(m_options.port));
        CloseAll();
        return false;
    }
    socklen_t length = sizeof address;
    if (getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        Fail(why, "getsockname");
        CloseAll();
        return false;
    }
    // m_port is set before the thread starts, so Port() is valid as soon as Start returns true.
    m_port = ntohs(address.sin_port);

    // Stop writes to this eventfd to wake the thread out of ppoll. It is created last, so the
    // thread starts only once every descriptor exists.
    m_wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wake < 0) {
        Fail(why, "eventfd");
        CloseAll();
        return false;
    }
    m_thread = std::thread(&UdpResponder::Run, this);
    return true;
}

void UdpResponder::Stop()
{
    if (m_thread.joinable()) {
        const uint64_t one = 1;
        // The eventfd cannot be full after a single write, so this never fails
        // in a way that would leave the thread asleep.
        [[maybe_unused]] const ssize_t written = write(m_wake, &one, sizeof one);
        m_thread.join();
    }
    // CloseAll runs only after the join, so the thread never polls a closed descriptor.
    CloseAll();
}

void UdpResponder::CloseAll()
{
    if (m_socket >= 0)
        close(m_socket);
    if (m_wake >= 0)
        close(m_wake);
    // Resetting both to -1 means a second call, from the destructor after Stop, closes nothing
    // twice.
    m_socket = -1;
    m_wake = -1;
}

// Each turn sends what is due, waits in ppoll, then reads requests. Replies are scheduled during
// the read step.
void UdpResponder::Run()
{
    // True after SendDue found the socket full. While it is set, no send is tried, and poll waits
    // for POLLOUT instead of for the next send time.
    bool waitWritable = false;
    for (;;) {
        if (!waitWritable)
            waitWritable = !SendDue();

        timespec timeout{};
        const timespec* wait = nullptr;
        // A timeout is used only when something is scheduled and the socket is writable; otherwise
        // ppoll blocks until a request, writability or a wake. Example: a send due in 1.5 ms gives
        // tv_sec 0 and tv_nsec 1500000. A send already overdue is clamped to 0, so ppoll returns
        // at once.
        if (!m_schedule.Empty() && !waitWritable) {
            const auto left = m_schedule.NextSendTime() - std::chrono::steady_clock::now();
            const auto ns = std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::nanoseconds>(left).count());
            timeout.tv_sec = static_cast<time_t>(ns / 1000000000);
            timeout.tv_nsec = static_cast<long>(ns % 1000000000);
            wait = &timeout;
        }

        pollfd fds[2] = {
            {m_socket, static_cast<short>(POLLIN | (waitWritable ? POLLOUT : 0)), 0},
            {m_wake, POLLIN, 0},
        };
        // An interrupted wait is retried, and any other poll error ends the thread.
        if (ppoll(fds, 2, wait, nullptr) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Any event on the wake descriptor ends the thread, whether or not the socket is also
        // ready.
        if (fds[1].revents != 0)
            return;
        // Clearing the flag lets SendDue try again at the top of the next turn.
        if (fds[0].revents & POLLOUT)
            waitWritable = false;
        if (fds[0].revents & POLLIN)
            ReceiveAvailable();
    }
}

void UdpResponder::ReceiveAvailable()
{
    uint8_t buffer[RECEIVE_BUFFER_SIZE];
    // At most RECEIVES_PER_TURN datagrams are read per turn, so due sends are not held back by a
    // flood of requests.
    for (size_t i = 0; i < RECEIVES_PER_TURN; ++i) {
        sockaddr_in from{};
        iovec part = {buffer, sizeof buffer};
        // The buffer holds exactly one IP_PKTINFO message and is aligned as cmsghdr requires.
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
        msghdr header{};
        header.msg_name = &from;
        header.msg_namelen = sizeof from;
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        const ssize_t count = recvmsg(m_socket, &header, 0);
        // Any failure ends this turn, including EAGAIN once the socket is empty.
        if (count < 0)
            return;
        // The address the request was sent to decides which cameras hear it.
        std::string destination;
        for (cmsghdr* c = CMSG_FIRSTHDR(&header); c != nullptr; c = CMSG_NXTHDR(&header, c)) {
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
                in_pktinfo info;
                // The data is copied out because CMSG_DATA need not be aligned for in_pktinfo.
                std::memcpy(&info, CMSG_DATA(c), sizeof info);
                char text[INET_ADDRSTRLEN] = {};
                inet_ntop(AF_INET, &info.ipi_addr, text, sizeof text);
                destination = text;
            }
        }
        // Every datagram reaches Respond, including those it classifies as Ignored. Each datagram
        // is logged and scheduled before the next one is read.
        Response response = m_responder.Respond(buffer, static_cast<size_t>(count), destination);
        Log(response, from, static_cast<size_t>(count));
        Schedule(response, from);
    }
}

// Takes the response by non-const reference because each datagram's bytes are moved into the
// schedule.
void UdpResponder::Schedule(Response& response, const sockaddr_in& from)
{
    sockaddr_in to = from;
    // In broadcast mode only the address changes; the requester's port is kept.
    if (m_options.replyTo == ReplyDestination::Broadcast)
        to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    // All datagrams of one response share this time, so each delayMs counts from when the request
    // was read. For example, delayMs 30 means due 30 ms after now.
    const auto now = std::chrono::steady_clock::now();
    for (OutgoingDatagram& datagram : response.datagrams)
        m_schedule.Add(now + std::chrono::milliseconds(datagram.delayMs), to, std::move(datagram.bytes), datagram.junk,
                       SourceFor(datagram.from));
}

// Answers are cached per address string, including failures, which are stored as 0.
in_addr UdpResponder::SourceFor(const std::string& address)
{
    // An empty address returns 0 without a cache entry.
    if (address.empty())
        return in_addr{};
    const auto known = m_sources.find(address);
    if (known != m_sources.end())
        return known->second;
    in_addr source{};
    if (inet_pton(AF_INET, address.c_str(), &source) == 1) {
        // Only an address of this computer can be a source; binding tells.
        const int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr = source;
        if (probe < 0 || bind(probe, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
            source = in_addr{};
        if (probe >= 0)
            close(probe);
    } else {
        source = in_addr{};
    }
    // Cameras are few and their addresses change rarely; a bound keeps a
    // renumbering flood from growing this without end.
    if (m_sources.size() > 65536)
        m_sources.clear();
    m_sources.emplace(address, source);
    return source;
}

// Reserved-byte mismatches are logged even without verbose. Camera numbers are printed 1-based.
void UdpResponder::Log(const Response& response, const sockaddr_in& from, size_t count)
{
    if (!m_options.log)
        return;
    const std::string source = AddressText(from);
    for (const SetOutcome& outcome : response.sets) {
        if (outcome.reservedMismatch)
            m_options.log("camsim: camera " + std::to_string(outcome.camera + 1) + " (" + response.targetMac +
                          "): set request from " + source + " did not echo the camera's reserved bytes");
    }
    if (!m_options.verbose)
        return;
    switch (response.kind) {
    case RequestKind::Search:
        m_options.log("camsim: search from " + source + ": " + std::to_string(response.datagrams.size()) +
                      " datagrams");
        break;
    case RequestKind::Set:
        // A set request that produced no outcome matched no simulated camera.
        if (response.sets.empty())
            m_options.log("camsim: set from " + source + " for " + response.targetMac + ": no such camera");
        for (const SetOutcome& outcome : response.sets)
            m_options.log("camsim: set from " + source + " for " + response.targetMac + ": camera " +
                          std::to_string(outcome.camera + 1) + " " + ResultText(outcome.result));
        break;
    case RequestKind::Ignored:
        m_options.log("camsim: ignored " + std::to_string(count) + " bytes from " + source);
        break;
    }
}

// Paced mode asks TakeReady for one datagram at a time. Example, in burst mode with 200 due:
// batches of 64, 64, 64 and 8 are sent, then an empty result returns true. After SENDS_PER_TURN
// datagrams it returns true with work left, and Run's timeout of 0 brings it straight back.
bool UdpResponder::SendDue()
{
    const size_t batch = m_options.burst ? BURST_BATCH : 1;
    size_t sent = 0;
    while (sent < SENDS_PER_TURN) {
        std::vector<PendingDatagram> ready = m_schedule.TakeReady(std::chrono::steady_clock::now(), batch);
        if (ready.empty())
            return true;
        sent += ready.size();
        if (!SendBatch(ready))
            return false;
    }
    return true;
}

// Whatever the socket did not take goes back to the schedule.
bool UdpResponder::SendBatch(std::vector<PendingDatagram>& batch)
{
    // Each message needs its own control buffer, because sendmmsg reads all of them in one call.
    struct Control {
        alignas(cmsghdr) char bytes[CMSG_SPACE(sizeof(in_pktinfo))];
    };
    // The headers point into batch's bytes and addresses, which stay in place until sendmmsg
    // returns.
    std::vector<mmsghdr> messages(batch.size());
    std::vector<iovec> parts(batch.size());
    std::vector<Control> controls(batch.size());
    for (size_t i = 0; i < batch.size(); ++i) {
        parts[i] = {batch[i].bytes.data(), batch[i].bytes.size()};
        messages[i] = {};
        messages[i].msg_hdr.msg_name = &batch[i].to;
        messages[i].msg_hdr.msg_namelen = sizeof batch[i].to;
        messages[i].msg_hdr.msg_iov = &parts[i];
        messages[i].msg_hdr.msg_iovlen = 1;
        // A source of 0 gets no control message, so the kernel picks the source address from the
        // route.
        if (batch[i].from.s_addr != 0) {
            // Each camera answers from its own address, as real ones do.
            std::memset(controls[i].bytes, 0, sizeof controls[i].bytes);
            messages[i].msg_hdr.msg_control = controls[i].bytes;
            messages[i].msg_hdr.msg_controllen = sizeof controls[i].bytes;
            cmsghdr* c = CMSG_FIRSTHDR(&messages[i].msg_hdr);
            c->cmsg_level = IPPROTO_IP;
            c->cmsg_type = IP_PKTINFO;
            c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
            in_pktinfo info{};
            info.ipi_spec_dst = batch[i].from;
            std::memcpy(CMSG_DATA(c), &info, sizeof info);
        }
    }
    // sendmmsg returns how many messages, counted from the front, were sent.
    const int count = sendmmsg(m_socket, messages.data(), static_cast<unsigned>(messages.size()), 0);
    size_t done = 0;
    size_t dropped = 0;
    bool full = false;
    // When only some were sent, the rest go back to the schedule and this still returns true, so
    // SendDue takes them again.
    if (count > 0) {
        done = static_cast<size_t>(count);
    } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS) {
        full = true;
    } else {
        // This datagram cannot go anywhere; the ones behind it may.
        ++m_sendErrors;
        // Only the first datagram is dropped, since sendmmsg stops at the message that failed.
        dropped = 1;
        if (m_options.log && m_options.verbose)
            m_options.log("camsim: send to " + AddressText(batch[0].to) + " failed: " + std::strerror(errno));
    }
    for (size_t i = 0; i < done; ++i)
        CountSent(batch[i]);
    // Example: with a batch of 64 and count 40, 40 are counted and 24 go back. After an error,
    // datagram 0 is dropped and 1 to 63 go back.
    for (size_t i = done + dropped; i < batch.size(); ++i)
        m_schedule.PutBack(std::move(batch[i]));
    return !full;
}

// Junk and real replies are counted separately. The counters are atomic because the getters read
// them from other threads.
void UdpResponder::CountSent(const PendingDatagram& datagram)
{
    if (datagram.junk)
        ++m_junkSent;
    else
        ++m_repliesSent;
}

}  // namespace camsim
