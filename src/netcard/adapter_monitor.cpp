// SPDX-License-Identifier: GPL-3.0-or-later
#include "netcard/adapter_monitor.h"

#include <arpa/inet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <set>

#include "netcard/linux_adapter_reader.h"

namespace {

// Room for one read from a route socket; each read is walked message by message with NLMSG_OK and
// NLMSG_NEXT.
constexpr size_t kNetlinkBufferBytes = 64 * 1024;

// Turns four bytes of a network-order IPv4 address into dotted text; the caller checks that the
// attribute holds at least four bytes.
std::string AddressText(const void* data)
{
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, data, text, sizeof text);
    return text;
}

// Applies one route message to the snapshot. Loopback links are remembered
// apart so that their addresses are not taken for an unknown adapter's.
void Apply(const nlmsghdr* header, AdapterSnapshot& state, std::set<unsigned>& loopbacks)
{
    if (header->nlmsg_type == RTM_NEWLINK || header->nlmsg_type == RTM_DELLINK) {
        // A link message too short to hold an ifinfomsg is ignored rather than read past its end.
        if (header->nlmsg_len < NLMSG_LENGTH(sizeof(ifinfomsg)))
            return;
        const auto* info = static_cast<const ifinfomsg*>(NLMSG_DATA(header));
        const unsigned index = static_cast<unsigned>(info->ifi_index);
        if (header->nlmsg_type == RTM_DELLINK) {
            state.erase(index);
            loopbacks.erase(index);
            return;
        }
        // Loopback links never enter the snapshot, so their address messages later fail the
        // state.find check and are dropped.
        if (info->ifi_flags & IFF_LOOPBACK) {
            loopbacks.insert(index);
            return;
        }
        // operator[] creates the entry the first time an index is seen, so a repeated RTM_NEWLINK
        // for the same index updates that entry instead of adding another.
        AdapterState& adapter = state[index];
        // Up needs both flags: an adapter switched on but without a running link, such as one with
        // its cable pulled, counts as down.
        adapter.up = (info->ifi_flags & IFF_UP) && (info->ifi_flags & IFF_RUNNING);
        int length = static_cast<int>(IFLA_PAYLOAD(header));
        for (const rtattr* a = IFLA_RTA(info); RTA_OK(a, length); a = RTA_NEXT(a, length)) {
            // strnlen bounds the name by the attribute's payload, so a name without a terminator
            // cannot run past the attribute.
            if (a->rta_type == IFLA_IFNAME)
                adapter.name.assign(static_cast<const char*>(RTA_DATA(a)),
                                    strnlen(static_cast<const char*>(RTA_DATA(a)), RTA_PAYLOAD(a)));
        }
        return;
    }
    if (header->nlmsg_type != RTM_NEWADDR && header->nlmsg_type != RTM_DELADDR)
        return;
    if (header->nlmsg_len < NLMSG_LENGTH(sizeof(ifaddrmsg)))
        return;
    const auto* info = static_cast<const ifaddrmsg*>(NLMSG_DATA(header));
    // An address for an index missing from the snapshot, whether unknown or loopback, is ignored;
    // link messages must therefore be applied before the address messages for the same adapter.
    const auto found = state.find(info->ifa_index);
    if (info->ifa_family != AF_INET || found == state.end())
        return;
    std::string local, peer;
    int length = static_cast<int>(IFA_PAYLOAD(header));
    for (const rtattr* a = IFA_RTA(info); RTA_OK(a, length); a = RTA_NEXT(a, length)) {
        // Attributes shorter than an IPv4 address are skipped before AddressText reads four bytes
        // from them.
        if (RTA_PAYLOAD(a) < 4)
            continue;
        if (a->rta_type == IFA_LOCAL)
            local = AddressText(RTA_DATA(a));
        else if (a->rta_type == IFA_ADDRESS)
            peer = AddressText(RTA_DATA(a));
    }
    // IFA_LOCAL is this computer's address; IFA_ADDRESS is the peer's on a
    // point-to-point link and the same address elsewhere.
    const std::string address = local.empty() ? peer : local;
    if (address.empty())
        return;
    // The key is the pair of address and mask, so removing an address must match both, and a
    // repeated RTM_NEWADDR leaves the set unchanged.
    const auto entry = std::make_pair(address, MaskFromPrefix(info->ifa_prefixlen));
    if (header->nlmsg_type == RTM_NEWADDR)
        found->second.addresses.insert(entry);
    else
        found->second.addresses.erase(entry);
}

// Reads the whole link and address tables on a socket of its own, so that the
// answers do not mix with notifications.
bool DumpSnapshot(AdapterSnapshot& snapshot)
{
    // Blocking, unlike the notification socket, so that recv waits for each part of a dump,
    // bounded by the timeout set below.
    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0)
        return false;
    timeval timeout{2, 0};  // the kernel answers at once; never hang on it
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    AdapterSnapshot result;
    std::set<unsigned> loopbacks;
    auto buffer = std::make_unique<char[]>(kNetlinkBufferBytes);
    bool ok = true;
    // Pre-incremented, so the link dump uses sequence 2 and the address dump 3; replies carrying
    // any other sequence are skipped.
    uint32_t sequence = 1;
    // Links come first because Apply drops addresses whose adapter it has not yet seen.
    for (const uint16_t type : {uint16_t(RTM_GETLINK), uint16_t(RTM_GETADDR)}) {
        struct {
            nlmsghdr header;
            rtgenmsg body;
        } request{};
        request.header.nlmsg_len = sizeof request;
        request.header.nlmsg_type = type;
        request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
        request.header.nlmsg_seq = ++sequence;
        // The link dump asks for every family; the address dump asks for IPv4 only.
        request.body.rtgen_family = type == RTM_GETLINK ? AF_UNSPEC : AF_INET;
        if (send(fd, &request, sizeof request, 0) < 0) {
            ok = false;
            break;
        }
        bool done = false;
        // A dump can span several reads, so reading goes on until this request's NLMSG_DONE
        // arrives.
        while (ok && !done) {
            const ssize_t n = recv(fd, buffer.get(), kNetlinkBufferBytes, 0);
            if (n < 0 && errno == EINTR)
                continue;
            // A closed socket, an error or the receive timeout ends the whole dump as a failure.
            if (n <= 0) {
                ok = false;
                break;
            }
            int left = static_cast<int>(n);
            for (auto* h = reinterpret_cast<nlmsghdr*>(buffer.get()); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
                if (h->nlmsg_seq != sequence)
                    continue;
                if (h->nlmsg_type == NLMSG_DONE) {
                    done = true;
                    break;
                }
                // Any NLMSG_ERROR reply for this request fails the whole dump.
                if (h->nlmsg_type == NLMSG_ERROR) {
                    ok = false;
                    break;
                }
                Apply(h, result, loopbacks);
            }
        }
        if (!ok)
            break;
    }
    close(fd);
    // The caller's snapshot changes only when both dumps complete; after a failure it is left as
    // it was.
    if (ok)
        snapshot = std::move(result);
    return ok;
}

}  // namespace

const char* AdapterEventKindName(AdapterEvent::Kind kind)
{
    // A value outside the enumeration falls through to "?".
    switch (kind) {
    case AdapterEvent::Kind::Added: return "added";
    case AdapterEvent::Kind::Removed: return "removed";
    case AdapterEvent::Kind::Up: return "up";
    case AdapterEvent::Kind::Down: return "down";
    case AdapterEvent::Kind::AddressAdded: return "address-added";
    case AdapterEvent::Kind::AddressRemoved: return "address-removed";
    }
    return "?";
}

AdapterMonitor::AdapterMonitor(IAdapterReader* reader) : m_reader(reader) {}

AdapterMonitor::~AdapterMonitor()
{
    Stop();
}

bool AdapterMonitor::Start(AdapterEventCallback callback, bool forcePolling)
{
    // A running thread means Start has already succeeded; a second Start changes nothing.
    if (m_thread.joinable())
        return false;
    m_callback = std::move(callback);
    m_stop = false;
    // Stop writes to this counter to wake the thread from poll.
    m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0)
        return false;

    AdapterSnapshot initial;
    if (!forcePolling) {
        // Subscribed before the tables are read, so that nothing happening
        // in between is lost; what the tables already hold is not reported twice.
        m_netlinkFd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
        sockaddr_nl local{};
        local.nl_family = AF_NETLINK;
        local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR;
        // If the socket opened but binding or the first dump failed, it is closed and the re-read
        // path takes over; if socket() failed, m_netlinkFd is already negative.
        if (m_netlinkFd >= 0 &&
            (bind(m_netlinkFd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 || !DumpSnapshot(initial))) {
            close(m_netlinkFd);
            m_netlinkFd = -1;
        }
    }
    // Without a reader from the caller, a temporary Linux reader gives the first snapshot, and
    // m_reader is reset to null afterwards so that it never points at the destroyed reader.
    if (m_netlinkFd < 0) {
        std::unique_ptr<IAdapterReader> own;
        if (m_reader == nullptr) {
            own = std::make_unique<LinuxAdapterReader>();
            m_reader = own.get();
        }
        ReadSnapshot(*m_reader, initial);
        if (own)
            m_reader = nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        m_state = std::move(initial);
    }
    // If no thread can be created, Stop closes the descriptors opened above and Start reports
    // failure.
    try {
        m_thread = std::thread(&AdapterMonitor::Run, this);
    } catch (const std::system_error&) {
        Stop();
        return false;
    }
    return true;
}

void AdapterMonitor::Stop()
{
    // m_stop is set before the wake, so the thread sees it once poll returns or between two
    // events.
    m_stop = true;
    if (m_wakeFd >= 0) {
        const uint64_t one = 1;
        (void)!write(m_wakeFd, &one, sizeof one);
    }
    // The thread is joined before its descriptors are closed, so it never polls a closed one; a
    // second call finds nothing to join and both descriptors at -1.
    if (m_thread.joinable())
        m_thread.join();
    if (m_netlinkFd >= 0)
        close(m_netlinkFd);
    if (m_wakeFd >= 0)
        close(m_wakeFd);
    m_netlinkFd = -1;
    m_wakeFd = -1;
}

AdapterSnapshot AdapterMonitor::Current() const
{
    // The copy is taken under the lock, so the caller gets a whole snapshot even while the thread
    // replaces m_state.
    std::lock_guard<std::mutex> lock(m_stateLock);
    return m_state;
}

void AdapterMonitor::Run()
{
    // Start has already chosen the path: a socket left open means netlink.
    if (m_netlinkFd >= 0)
        RunNetlink();
    else
        RunPolling();
}

void AdapterMonitor::Emit(const std::vector<AdapterEvent>& events)
{
    for (const AdapterEvent& event : events) {
        // Once Stop has been asked, the events not yet delivered are dropped.
        if (m_stop)
            return;
        if (m_callback)
            m_callback(event);
    }
}

void AdapterMonitor::Replace(AdapterSnapshot next)
{
    std::vector<AdapterEvent> events;
    {
        // The diff and the swap happen under one lock, but the events are emitted after it is
        // released, so a callback can call Current() without deadlocking on the non-recursive
        // mutex.
        std::lock_guard<std::mutex> lock(m_stateLock);
        events = DiffSnapshots(m_state, next);
        m_state = std::move(next);
    }
    Emit(events);
}

void AdapterMonitor::RunNetlink()
{
    auto buffer = std::make_unique<char[]>(kNetlinkBufferBytes);
    std::set<unsigned> loopbacks;
    while (!m_stop) {
        pollfd fds[2] = {{m_netlinkFd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        // Waits with no timeout: only a notification or Stop's wake ends the wait.
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // A wake from Stop ends the thread even when notifications are still pending.
        if (m_stop || (fds[1].revents & POLLIN))
            return;
        // Drains every pending read before polling again; MSG_DONTWAIT makes an empty socket fail
        // with EAGAIN, which leaves the loop below.
        for (;;) {
            const ssize_t n = recv(m_netlinkFd, buffer.get(), kNetlinkBufferBytes, MSG_DONTWAIT);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == ENOBUFS) {
                // Notifications were lost (a burst of changes): read the
                // tables afresh and report what differs.
                AdapterSnapshot fresh;
                // If the fresh dump fails, the last state is kept and reading goes on.
                if (DumpSnapshot(fresh))
                    Replace(std::move(fresh));
                continue;
            }
            if (n <= 0)
                break;
            int left = static_cast<int>(n);
            // Each message is applied to a fresh copy and compared on its own, so its events come
            // out one change at a time, in the order they arrived.
            for (auto* h = reinterpret_cast<nlmsghdr*>(buffer.get()); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
                AdapterSnapshot next = Current();
                Apply(h, next, loopbacks);
                Replace(std::move(next));
            }
        }
    }
}

void AdapterMonitor::RunPolling()
{
    // Built on the thread because Start leaves m_reader null when the caller gave none.
    LinuxAdapterReader linuxReader;
    IAdapterReader& reader = m_reader != nullptr ? *m_reader : linuxReader;
    while (!m_stop) {
        pollfd wake{m_wakeFd, POLLIN, 0};
        // poll is also the two-second sleep: a readable wake counter (ready > 0) means Stop, and
        // an interrupted poll only makes the re-read come early.
        const int ready = poll(&wake, 1, kPollIntervalMs);
        if (ready < 0 && errno != EINTR)
            return;
        if (m_stop || ready > 0)
            return;
        AdapterSnapshot fresh;
        // A failed read keeps the last state and reports nothing.
        if (ReadSnapshot(reader, fresh))
            Replace(std::move(fresh));
    }
}
