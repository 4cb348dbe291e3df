// SPDX-License-Identifier: GPL-3.0-or-later
#include "discovery/adapter_search.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <new>
#include <system_error>

#include "discovery/datagram_drain.h"
#include "discovery/discovery_codec.h"
#include "discovery/discovery_messages.h"
#include "discovery/find_h264_cam.h"
#include "support/datagram_batch.h"
#include "support/trace.h"

namespace {

// As in the single-adapter engine: a bounded read per socket and round, so a
// flood cannot delay a stop, and a short look after a search or a reply
// instead of sleeping while a burst of replies is due.
constexpr size_t kBatchSlots = 32;
constexpr auto kBurstSpin = std::chrono::milliseconds(1);
constexpr auto kSearchListen = std::chrono::milliseconds(20);

sockaddr_in BroadcastDestination()
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(DISCOVERY_CAMERA_PORT);
    to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    return to;
}

}  // namespace

// The wake eventfd is non-blocking; if eventfd fails, m_wakeFd stays -1 and Start refuses to run.
AdapterSearch::AdapterSearch(IClock& clock) : m_worker(clock)
{
    m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

// Stop joins both threads before the eventfd they poll on is closed.
AdapterSearch::~AdapterSearch()
{
    Stop();
    if (m_wakeFd >= 0)
        close(m_wakeFd);
}

bool AdapterSearch::Start(IAdapterSearchOwner* owner)
{
    // Start refuses a second start while the receive thread is joinable, and also refuses when
    // there is no wake eventfd or no owner.
    if (m_receiver.joinable() || m_wakeFd < 0 || owner == nullptr)
        return false;
    // The owner is set before the receive thread exists, because Handle reads m_owner on that
    // thread.
    m_owner = owner;
    m_stop = false;
    try {
        // The receive thread starts before the worker, so replies to the worker's first search are
        // already polled.
        m_receiver = std::thread(&AdapterSearch::ReceiveLoop, this);
    } catch (const std::system_error&) {
        m_owner = nullptr;
        return false;
    }
    // The worker's first search, at once, opens every adapter's sockets.
    if (!m_worker.Start(owner, this)) {
        // Stop joins the receive thread and closes any sockets the worker opened, so a failed
        // start leaves nothing running.
        Stop();
        return false;
    }
    return true;
}

void AdapterSearch::Stop()
{
    m_worker.StopWorker();
    if (m_receiver.joinable()) {
        {
            std::lock_guard lock(m_sockLock);
            // m_stop is set under m_sockLock so the receive thread cannot check its wait
            // predicate, miss the flag and then sleep.
            m_stop = true;
        }
        // Wake breaks a blocking poll, and notify_all breaks the wait for m_sockWaiters to reach
        // zero.
        Wake();
        m_sockChanged.notify_all();
        m_receiver.join();
    }
    // The receive thread has been joined, so Close never waits here. Resetting openedOnce, gone
    // and lastResult makes a later Start treat every adapter as new, so its first failure is
    // reported again.
    std::lock_guard channels(m_channelsLock);
    for (auto& channel : m_channels) {
        Close(*channel);
        channel->openedOnce = false;
        channel->gone = false;
        channel->lastResult = 0;
    }
    m_owner = nullptr;
}

bool AdapterSearch::AddAdapter(const std::string& name, const std::string& ip, const std::string& mask)
{
    auto channel = std::make_unique<Channel>();
    // Parsing happens before the lock is taken. An empty mask leaves channel->mask zero, and
    // SendSet's subnet test then never picks this adapter.
    if (inet_pton(AF_INET, ip.c_str(), &channel->address) != 1)
        return false;
    if (!mask.empty() && inet_pton(AF_INET, mask.c_str(), &channel->mask) != 1)
        return false;
    channel->adapter = DiscoveryAdapter{name, ip, mask};
    {
        std::lock_guard lock(m_channelsLock);
        // Duplicates are found by comparing the ip text exactly as given.
        for (const auto& other : m_channels) {
            if (other->adapter.ip == ip)
                return false;
        }
        m_channels.push_back(std::move(channel));
    }
    TraceMsg("\n search adapter %s ip=%s", name.c_str(), ip.c_str());
    // The channel's sockets open on the worker's next search; this message asks the worker to
    // search at once.
    m_worker.PostThreadMessage(WM_SEARCH_NOW);
    return true;
}

int AdapterSearch::RemoveAdapter(const std::string& nameOrIp)
{
    std::lock_guard lock(m_channelsLock);
    int removed = 0;
    for (auto it = m_channels.begin(); it != m_channels.end();) {
        // A single interface name can match several channels, and all of them are removed.
        if ((*it)->adapter.name == nameOrIp || (*it)->adapter.ip == nameOrIp) {
            // Close runs before erase, so the receive thread never polls the fd of a destroyed
            // Channel. The shared adapter in Listening outlives the erase.
            Close(**it);
            TraceMsg("\n stop searching adapter %s ip=%s", (*it)->adapter.name.c_str(), (*it)->adapter.ip.c_str());
            it = m_channels.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    return removed;
}

std::vector<DiscoveryAdapter> AdapterSearch::Adapters() const
{
    std::lock_guard lock(m_channelsLock);
    std::vector<DiscoveryAdapter> adapters;
    for (const auto& channel : m_channels)
        adapters.push_back(channel->adapter);
    return adapters;
}

int AdapterSearch::OpenAdapters() const
{
    std::lock_guard lock(m_channelsLock);
    int open = 0;
    // Only the main socket is counted, not the broadcast socket.
    for (const auto& channel : m_channels)
        open += channel->sockets.sock >= 0 ? 1 : 0;
    return open;
}

int AdapterSearch::Search()
{
    const auto request = EncodeSearchRequest();
    // Woken now, so that the receive thread already looks when the replies come.
    m_searchSent = true;
    Wake();
    // The lock is held across all sends, so AddAdapter and RemoveAdapter wait until the search has
    // gone out on every adapter.
    std::lock_guard lock(m_channelsLock);
    for (auto& channel : m_channels)
        Report(*channel, SearchOn(*channel, request.data(), request.size()));
    return 0;
}

int AdapterSearch::SearchOn(Channel& channel, const uint8_t* request, size_t size)
{
    if (channel.sockets.sock < 0) {
        int error = 0;
        if (!Open(channel, error)) {
            // Any other error, or a failure before the address ever worked, counts as a socket
            // failure. Example: the send fails, Report posts SEND_FAILED and the channel is
            // closed. The next open fails with EADDRNOTAVAIL, so lastResult (SEND_FAILED) is
            // returned and Report stays silent.
            if (!channel.openedOnce || error != EADDRNOTAVAIL)
                return DISCOVERY_EVENT_SOCKET_FAILED;
            if (!channel.gone) {
                channel.gone = true;
                TraceMsg("\n discovery address %s is gone; reopening at every search", channel.adapter.ip.c_str());
            }
            // The send that failed on the vanishing address said it already.
            return channel.lastResult != 0 ? channel.lastResult : DISCOVERY_EVENT_SEND_FAILED;
        }
        if (channel.gone)
            TraceMsg("\n discovery address %s is back", channel.adapter.ip.c_str());
        channel.gone = false;
        channel.openedOnce = true;
    }
    // A failed send closes the channel, so the next search reopens and rebinds it.
    if (!SendOn(channel, request, size, BroadcastDestination())) {
        Close(channel);
        return DISCOVERY_EVENT_SEND_FAILED;
    }
    return 0;
}

void AdapterSearch::Report(Channel& channel, int result)
{
    // Once per outage: the owner hears of the first failure, not of every
    // search that fails the same way.
    if (result != 0 && channel.lastResult == 0 && m_owner != nullptr)
        m_owner->PostAdapterFailure(channel.adapter, result);
    // Only a change from 0 to a failure is posted; a success resets lastResult to 0. Example: the
    // results 0, SEND_FAILED, SEND_FAILED, 0, SOCKET_FAILED post twice. A switch from one failure
    // code to another posts nothing.
    channel.lastResult = result;
}

bool AdapterSearch::Open(Channel& channel, int& error)
{
    DiscoverySockets sockets;
    // Sockets open without m_sockLock. Only storing and publishing them need it, and a new fd
    // needs no wait for the receive thread.
    if (!OpenDiscoverySockets(channel.address, DISCOVERY_RECV_BUFFER_BYTES, true, sockets, error))
        return false;
    std::lock_guard lock(m_sockLock);
    channel.sockets = sockets;
    PublishLocked();
    return true;
}

void AdapterSearch::Close(Channel& channel)
{
    if (channel.sockets.sock < 0)
        return;
    std::unique_lock lock(m_sockLock);
    // Counted while waiting, so that the receive thread does not start its
    // next round first: short rounds under load would otherwise win the lock
    // every time and keep this wait forever.
    ++m_sockWaiters;
    if (m_receiverBusy) {
        Wake();
        m_sockChanged.wait(lock, [this] { return !m_receiverBusy; });
    }
    // The fds are closed only while the receive thread is outside poll and Drain, so a reused fd
    // number is never read as this socket.
    CloseDiscoverySockets(channel.sockets);
    --m_sockWaiters;
    PublishLocked();
}

// Called with m_channelsLock and m_sockLock held.
void AdapterSearch::PublishLocked()
{
    // The list is rebuilt from every open channel: the main socket is unfiltered, and the
    // broadcast socket is filtered by the channel's ifIndex.
    m_listening.clear();
    for (const auto& channel : m_channels) {
        if (channel->sockets.sock < 0)
            continue;
        // The receive thread's copy of the list holds its own adapter, which stays valid after
        // RemoveAdapter erases the channel.
        auto adapter = std::make_shared<const DiscoveryAdapter>(channel->adapter);
        m_listening.push_back({channel->sockets.sock, false, channel->sockets.ifIndex, adapter});
        if (channel->sockets.sockBroadcast >= 0)
            m_listening.push_back({channel->sockets.sockBroadcast, true, channel->sockets.ifIndex, adapter});
    }
    // A new socket must be polled at once: the receive thread takes the list
    // afresh when woken.
    Wake();
    m_sockChanged.notify_all();
}

bool AdapterSearch::SendOn(const Channel& channel, const uint8_t* bytes, size_t size, const sockaddr_in& to)
{
    for (;;) {
        // The loop retries only on EINTR; a short send counts as a failure. MSG_NOSIGNAL keeps a
        // send from raising SIGPIPE.
        const ssize_t n = sendto(channel.sockets.sock, bytes, size, MSG_NOSIGNAL,
                                 reinterpret_cast<const sockaddr*>(&to), sizeof to);
        if (n >= 0)
            return static_cast<size_t>(n) == size;
        if (errno != EINTR)
            return false;
    }
}

int AdapterSearch::SendSet(const DeviceRecord& record, const SetTarget& target)
{
    sockaddr_in to = BroadcastDestination();
    // A unicast target needs a parseable currentIp, otherwise nothing is sent and 0 is returned.
    if (target.unicast &&
        (target.currentIp.empty() || inet_pton(AF_INET, target.currentIp.c_str(), &to.sin_addr) != 1))
        return 0;
    if (!m_setTargets.Remember(record, target))
        return 0;
    const auto request = EncodeSetRequest(record);
    in_addr camera{};
    // currentIp is parsed again whether or not the target is unicast, so a broadcast set still
    // chooses adapters by subnet.
    const bool known = inet_pton(AF_INET, target.currentIp.c_str(), &camera) == 1;
    std::lock_guard lock(m_channelsLock);
    const auto holdsCamera = [&](const Channel& channel) {
        return known && channel.mask.s_addr != 0 &&
               (channel.address.s_addr & channel.mask.s_addr) == (camera.s_addr & channel.mask.s_addr);
    };
    bool anyHolds = false;
    for (const auto& channel : m_channels)
        anyHolds = anyHolds || holdsCamera(*channel);
    int sent = 0;
    for (auto& channel : m_channels) {
        // When no adapter holds the camera, the request goes out on every adapter.
        if (anyHolds && !holdsCamera(*channel))
            continue;
        int error = 0;
        // The channel is opened without reporting failures or setting openedOnce.
        if (channel->sockets.sock < 0 && !Open(*channel, error))
            continue;
        if (SendOn(*channel, request.data(), request.size(), to))
            ++sent;
    }
    return sent > 0 ? 1 : 0;
}

void AdapterSearch::Wake()
{
    const uint64_t one = 1;
    // Adding to the counter makes the eventfd readable; several wakes before one read collapse
    // into a single event.
    if (m_wakeFd >= 0 && write(m_wakeFd, &one, sizeof one) < 0) {
        // The counter is already non-zero: the receiver wakes anyway.
    }
}

void AdapterSearch::ReceiveLoop()
{
    vistrel::DatagramBatch batch(kBatchSlots, DISCOVERY_RECV_BUFFER_SIZE);
    // The zero epoch means no burst at first. answered starts true so the first search gets a
    // listen window.
    std::chrono::steady_clock::time_point lastReply{};
    std::chrono::steady_clock::time_point listenUntil{};
    bool answered = true;
    std::vector<Listening> listening;
    std::vector<pollfd> fds;
    while (!m_stop) {
        {
            std::unique_lock lock(m_sockLock);
            // A thread waiting in Close goes before the next round.
            m_sockChanged.wait(lock, [this] { return m_stop || m_sockWaiters == 0; });
            if (m_stop)
                break;
            // The list is copied so poll runs without the lock; the copied fds stay open because
            // Close waits while m_receiverBusy is set.
            listening = m_listening;
            m_receiverBusy = true;
        }
        // fds[0] is always the wake fd, and fds[i + 1] matches listening[i].
        fds.assign(1, pollfd{m_wakeFd, POLLIN, 0});
        for (const Listening& l : listening)
            fds.push_back(pollfd{l.fd, POLLIN, 0});

        // One poll over every adapter's sockets: with no camera the thread
        // sleeps until a search wakes it, however many adapters there are.
        auto now = std::chrono::steady_clock::now();
        if (m_searchSent.exchange(false)) {
            // Example: after an answered search, poll does not block until now + 20 ms. After an
            // unanswered one, poll blocks at once, so a network with no camera costs no spinning.
            listenUntil = answered ? now + kSearchListen : now;
            answered = false;
        }
        const bool burst = now - lastReply < kBurstSpin || now < listenUntil;
        // In a burst, poll returns at once and the loop goes round again; otherwise it blocks
        // until a wake or a datagram arrives.
        const int ready = poll(fds.data(), fds.size(), burst ? 0 : -1);
        if (ready < 0 && errno != EINTR)
            TraceMsg("\n select error");
        if (ready > 0) {
            if (fds[0].revents & POLLIN) {
                uint64_t value;
                // Reading resets the eventfd counter to zero.
                if (read(m_wakeFd, &value, sizeof value) < 0) {
                    // Already drained by an earlier round.
                }
            }
            int taken = 0;
            for (size_t i = 0; i < listening.size(); ++i) {
                // POLLERR is drained too, so the queued socket error is read and the socket stops
                // reporting ready.
                if (fds[i + 1].revents & (POLLIN | POLLERR))
                    taken += Drain(batch, listening[i]);
            }
            // Any datagram ends the listen window but starts the 1 ms burst, and marks the search
            // as answered for the next one.
            if (taken > 0) {
                now = std::chrono::steady_clock::now();
                lastReply = now;
                listenUntil = now;
                answered = true;
            }
        }
        {
            std::lock_guard lock(m_sockLock);
            // The busy flag is cleared and waiters are notified, so a waiting Close proceeds
            // before the next round.
            m_receiverBusy = false;
        }
        m_sockChanged.notify_all();
    }
    TraceMsg("\n break adapter search receive thread");
}

int AdapterSearch::Drain(vistrel::DatagramBatch& batch, const Listening& listening)
{
    // Every adapter's broadcast socket gets a copy of every broadcast; each
    // keeps what came in on its own interface.
    return vistrel::DrainDatagrams(batch, listening.fd, listening.broadcast ? listening.ifIndex : 0u,
                                   [this] { return !m_stop; },
                                   [&](const uint8_t* data, size_t count, const sockaddr_in& from) {
                                       Handle(data, count, from, *listening.adapter);
                                   });
}

void AdapterSearch::Handle(const uint8_t* data, size_t count, const sockaddr_in& from, const DiscoveryAdapter& adapter)
{
    // m_owner is read once, so both posts below use the same pointer.
    IAdapterSearchOwner* const owner = m_owner;
    const DecodedReply reply = DecodeReply(data, count);
    if (reply.kind == ReplyKind::SearchReply) {
        // If allocation fails, the reply is dropped.
        std::unique_ptr<DeviceRecord> copy(new (std::nothrow) DeviceRecord(reply.record));
        if (copy && owner != nullptr)
            owner->PostAdapterReply(std::move(copy), adapter);
        return;
    }
    if (reply.kind != ReplyKind::SetReply)
        return;
    // A set reply counts only if its sender matches the target remembered by SendSet.
    if (!m_setTargets.FromTarget(reply.record, from)) {
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
        TraceMsg("\n set reply %d from %s for %s ignored: not the camera asked", reply.nResult, text,
                 MacText(reply.record).c_str());
        return;
    }
    // Result codes other than these three are dropped without a trace.
    if (owner != nullptr &&
        (reply.nResult == SET_OK || reply.nResult == SET_ERR_AUTH || reply.nResult == SET_ERR_RIGHTS))
        owner->PostAdapterSetReply(reply.nResult, reply.record, adapter);
}
