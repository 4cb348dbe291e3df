// SPDX-License-Identifier: GPL-3.0-or-later
#include "discovery/find_h264_cam.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>

#include "discovery/datagram_drain.h"
#include "discovery/discovery_codec.h"
#include "discovery/discovery_messages.h"
#include "discovery/discovery_socket.h"
#include "support/datagram_batch.h"
#include "support/trace.h"

namespace {

// A receive round reads at most this many datagrams from one socket before it
// looks at the wake-up descriptor again, so a flood cannot delay a stop.
// Datagrams taken per system call.
constexpr size_t kBatchSlots = 32;
// How long the receive thread keeps looking after a reply before it sleeps.
constexpr auto kBurstSpin = std::chrono::milliseconds(1);
// How long it looks without sleeping after a search, for the first replies.
// Only after a search whose predecessor was answered (or the first one), so
// with no camera a search costs one wake-up and no spinning.
constexpr auto kSearchListen = std::chrono::milliseconds(20);

void CloseSocket(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

}  // namespace

CFindH264Cam::CFindH264Cam()
{
    m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

CFindH264Cam::~CFindH264Cam()
{
    // Owners stop the engine first; this only catches one that did not.
    if (m_hListenThread.joinable() || m_sock >= 0)
        CloseListenThread();
    CloseSocket(m_wakeFd);
}

void CFindH264Cam::SetBindIPAddr(const std::string& ip)
{
    if (ip != m_strBindIP) {
        m_bOpenedOnce = false;
        m_bAddressGone = false;
    }
    m_strBindIP = ip;
    TraceMsg("\n SetBindIPAddr ip=%s", m_strBindIP.c_str());
}

int CFindH264Cam::OpenListenThread(DiscoveryNotify pfnNotify, void* pNotifyUser)
{
    if (m_hListenThread.joinable() || m_wakeFd < 0)
        return 0;
    {
        std::lock_guard lock(m_sockLock);
        m_pfnNotify = pfnNotify;
        m_pNotifyUser = pNotifyUser;
    }
    m_bStopListen = 0;
    try {
        m_hListenThread = std::thread(ListenThread, this);
    } catch (const std::system_error&) {
        // No thread could be had (limits, memory): the owner reports it.
        std::lock_guard lock(m_sockLock);
        m_pfnNotify = nullptr;
        m_pNotifyUser = nullptr;
        return 0;
    }
    TraceMsg("\n OpenListenThread");
    return 1;
}

void CFindH264Cam::CloseListenThread()
{
    if (m_hListenThread.joinable()) {
        {
            std::lock_guard lock(m_sockLock);
            m_bStopListen = 1;
        }
        WakeReceiver();
        m_sockChanged.notify_all();
        m_hListenThread.join();
    }
    TraceMsg("\n CloseListenThread");
    std::unique_lock lock(m_sockLock);
    m_bSockReady = 0;
    ReleaseSockets(lock);
    TraceMsg("\n uninitsocket");
    m_pfnNotify = nullptr;
    m_pNotifyUser = nullptr;
    m_bStarted = 0;
    m_bStopListen = 0;
    // A later start proves its address afresh.
    m_bOpenedOnce = false;
    m_bAddressGone = false;
    m_nLastResult = 0;
}

int CFindH264Cam::InitSocket()
{
    {
        std::unique_lock lock(m_sockLock);
        m_bSockReady = 0;
        ReleaseSockets(lock);
    }
    TraceMsg("\n inet_addr ip=%s, nRandPort=%d", m_strBindIP.c_str(), DISCOVERY_LOCAL_PORT);

    in_addr bindAddress{};
    if (inet_pton(AF_INET, m_strBindIP.c_str(), &bindAddress) != 1) {
        m_nLastError = EINVAL;
        return 0;
    }
    DiscoverySockets sockets;
    int error = 0;
    if (!OpenDiscoverySockets(bindAddress, m_nRecvBufferRequest, m_bForceRecvBuffer, sockets, error)) {
        m_nLastError = error;
        return 0;
    }

    m_addrDest = sockaddr_in{};
    m_addrDest.sin_family = AF_INET;
    m_addrDest.sin_port = htons(DISCOVERY_CAMERA_PORT);
    m_addrDest.sin_addr.s_addr = htonl(INADDR_BROADCAST);

    {
        std::lock_guard lock(m_sockLock);
        m_sock = sockets.sock;
        m_sockBroadcast = sockets.sockBroadcast;
        m_nIfIndex = sockets.ifIndex;
        m_bSockReady = 1;
    }
    m_sockChanged.notify_all();
    TraceMsg("\n initsocket");
    return 1;
}

void CFindH264Cam::UninitSocket()
{
    std::unique_lock lock(m_sockLock);
    m_bSockReady = 0;
    ReleaseSockets(lock);
    TraceMsg("\n uninitsocket");
}

void CFindH264Cam::ReleaseSockets(std::unique_lock<std::mutex>& lock)
{
    // Counted while waiting, so that the receive thread does not start its
    // next round first: a thread spinning through short rounds under load
    // would otherwise win the lock every time and keep this wait forever.
    ++m_nSockWaiters;
    if (m_bReceiverBusy) {
        WakeReceiver();
        m_sockChanged.wait(lock, [this] { return !m_bReceiverBusy; });
    }
    CloseSocket(m_sock);
    CloseSocket(m_sockBroadcast);
    --m_nSockWaiters;
    m_sockChanged.notify_all();
}

void CFindH264Cam::ResetBeforeClose()
{
    m_bStarted = 0;
    UninitSocket();
    std::lock_guard lock(m_sockLock);
    m_pfnNotify = nullptr;
    m_pNotifyUser = nullptr;
}

int CFindH264Cam::SendDatagram(const uint8_t* data, size_t size, const sockaddr_in& to)
{
    size_t sent = 0;
    while (sent < size) {
        const ssize_t n = sendto(m_sock, data + sent, size - sent, MSG_NOSIGNAL,
                                 reinterpret_cast<const sockaddr*>(&to), sizeof to);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            m_nLastError = errno;
            return 0;
        }
        sent += static_cast<size_t>(n);
    }
    return 1;
}

int CFindH264Cam::SendSearch()
{
    const auto request = EncodeSearchRequest();
    // The replies of every camera on the LAN follow at once; at gigabit pace a
    // stock receive buffer fills in about a millisecond, about as long as it
    // takes to wake a sleeping thread. So the receive thread is woken now and
    // is already looking when the burst starts.
    m_bSearchSent = true;
    WakeReceiver();
    return SendDatagram(request.data(), request.size(), m_addrDest);
}

int CFindH264Cam::SendSet(const DeviceRecord& record, const SetTarget& target)
{
    sockaddr_in to = m_addrDest;
    if (target.unicast) {
        if (target.currentIp.empty() || inet_pton(AF_INET, target.currentIp.c_str(), &to.sin_addr) != 1) {
            m_nLastError = EINVAL;
            return 0;
        }
    }
    if (!m_setTargets.Remember(record, target)) {
        m_nLastError = EINVAL;
        return 0;
    }
    const auto request = EncodeSetRequest(record);
    return SendDatagram(request.data(), request.size(), to);
}

int CFindH264Cam::Search()
{
    m_nLastResult = SearchOnce();
    return m_nLastResult;
}

int CFindH264Cam::SearchOnce()
{
    if (!m_bStarted && !InitSocket()) {
        m_bStarted = 0;
        UninitSocket();
        if (m_bOpenedOnce && m_nLastError == EADDRNOTAVAIL)
            return AddressGoneResult();
        return 1;
    }
    if (m_bAddressGone.exchange(false))
        TraceMsg("\n discovery address %s is back", m_strBindIP.c_str());
    m_bOpenedOnce = true;
    if (!SendSearch()) {
        m_bStarted = 0;
        UninitSocket();
        return 2;
    }
    m_bStarted = 1;
    return 0;
}

int CFindH264Cam::AddressGoneResult()
{
    if (m_bAddressGone.exchange(true))
        return 0;  // said already; reopening goes on quietly at every search
    TraceMsg("\n discovery address %s is gone; reopening at every search", m_strBindIP.c_str());
    // The send that failed on the vanishing address said it already.
    return m_nLastResult == 2 ? 0 : 2;
}

uint16_t CFindH264Cam::LocalPort()
{
    std::lock_guard lock(m_sockLock);
    return BoundPortOf(m_sock);
}

int CFindH264Cam::ReceiveBufferBytes()
{
    std::lock_guard lock(m_sockLock);
    int bytes = 0;
    socklen_t len = sizeof bytes;
    if (m_sock < 0 || getsockopt(m_sock, SOL_SOCKET, SO_RCVBUF, &bytes, &len) != 0)
        return 0;
    return bytes;
}

void CFindH264Cam::WakeReceiver()
{
    const uint64_t one = 1;
    if (m_wakeFd >= 0 && write(m_wakeFd, &one, sizeof one) < 0) {
        // The counter is already non-zero: the receiver will wake anyway.
    }
}

int CFindH264Cam::ListenThread(CFindH264Cam* self)
{
    self->ReceiveLoop();
    TraceMsg("\n exit listen thread");
    return 0;
}

void CFindH264Cam::ReceiveLoop()
{
    vistrel::DatagramBatch batch(kBatchSlots, DISCOVERY_RECV_BUFFER_SIZE);
    std::chrono::steady_clock::time_point lastReply{};
    std::chrono::steady_clock::time_point listenUntil{};  // after a search, until its first reply
    bool answered = true;                                 // the latest search had replies
    while (!m_bStopListen) {
        std::unique_lock lock(m_sockLock);
        if (!m_bSockReady || m_nSockWaiters > 0) {
            // No socket yet, the address is gone, or the worker is closing
            // the sockets: sleep until it opens one or is done (or a stop);
            // all are announced on m_sockChanged.
            m_sockChanged.wait(lock, [this] { return m_bStopListen || (m_bSockReady && m_nSockWaiters == 0); });
            continue;
        }
        const int sock = m_sock;
        const int sockBroadcast = m_sockBroadcast;
        const DiscoveryNotify notify = m_pfnNotify;
        void* const user = m_pNotifyUser;
        m_bReceiverBusy = true;
        lock.unlock();

        // Blocks until a reply arrives or someone wakes us: no polling while
        // idle. Right after replies, more of the same burst are near: keep
        // looking for a moment instead of sleeping. Waking a sleeping thread
        // can take about a millisecond (measured on a virtual machine), as
        // long as a stock receive buffer lasts when a gigabit LAN delivers a
        // burst of replies.
        pollfd fds[3] = {{m_wakeFd, POLLIN, 0}, {sock, POLLIN, 0}, {sockBroadcast, POLLIN, 0}};
        const nfds_t count = sockBroadcast >= 0 ? 3 : 2;
        auto now = std::chrono::steady_clock::now();
        if (m_bSearchSent.exchange(false)) {
            listenUntil = answered ? now + kSearchListen : now;
            answered = false;
        }
        const bool burst = now - lastReply < kBurstSpin || now < listenUntil;
        const int ready = poll(fds, count, burst ? 0 : -1);
        if (ready < 0 && errno != EINTR)
            TraceMsg("\n select error");
        if (ready > 0) {
            if (fds[0].revents & POLLIN) {
                uint64_t value;
                if (read(m_wakeFd, &value, sizeof value) < 0) {
                    // Already drained by an earlier round.
                }
            }
            int taken = 0;
            if (fds[1].revents & (POLLIN | POLLERR))
                taken += DrainSocket(batch, sock, false, notify, user);
            if (count == 3 && (fds[2].revents & (POLLIN | POLLERR)))
                taken += DrainSocket(batch, sockBroadcast, true, notify, user);
            if (taken > 0) {
                now = std::chrono::steady_clock::now();
                lastReply = now;
                listenUntil = now;
                answered = true;
            }
        }

        lock.lock();
        m_bReceiverBusy = false;
        lock.unlock();
        m_sockChanged.notify_all();
    }
    TraceMsg("\n break listen thread");
}

int CFindH264Cam::DrainSocket(vistrel::DatagramBatch& batch, int fd, bool filterInterface,
                              DiscoveryNotify notify, void* user)
{
    return vistrel::DrainDatagrams(
        batch, fd, filterInterface ? m_nIfIndex : 0u, [this] { return !m_bStopListen && m_bSockReady; },
        [&](const uint8_t* data, size_t count, const sockaddr_in& from) { HandleDatagram(data, count, from, notify, user); });
}

void CFindH264Cam::HandleDatagram(const uint8_t* data, size_t count, const sockaddr_in& from,
                                  DiscoveryNotify notify, void* user)
{
    const DecodedReply reply = DecodeReply(data, count);
    switch (reply.kind) {
    case ReplyKind::NotOurs:
        TraceMsg("\n error 2");
        break;
    case ReplyKind::SearchReply:
        if (notify)
            notify(reply.kind, DISCOVERY_EVENT_SEARCH_REPLY, &reply.record, user);
        break;
    case ReplyKind::SetReply:
        // Any host can send a set reply; only the camera asked may decide
        // what became of the request.
        if (!m_setTargets.FromTarget(reply.record, from)) {
            char text[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
            TraceMsg("\n set reply %d from %s for %s ignored: not the camera asked", reply.nResult, text,
                     MacText(reply.record).c_str());
            break;
        }
        if (notify)
            notify(reply.kind, reply.nResult, &reply.record, user);
        break;
    case ReplyKind::Other:
        break;
    }
}
