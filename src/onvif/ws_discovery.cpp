// SPDX-License-Identifier: GPL-3.0-or-later
#include "onvif/ws_discovery.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "onvif/wsd_message.h"

namespace onvif {

namespace {

// Datagrams read per wake-up before the thread looks at its flags again.
constexpr int kMaxReadsPerWake = 64;

}  // namespace

WsDiscovery::~WsDiscovery()
{
    // Stop joins the thread before the members it reads are destroyed.
    Stop();
}

bool WsDiscovery::Start(const Options& options, Listener listener)
{
    // A restart stops any running thread and empties the list, so every camera is reported as
    // Found again.
    Stop();
    m_options = options;
    if (m_options.group.s_addr == 0)
        inet_pton(AF_INET, kWsDiscoveryGroupText, &m_options.group);
    m_listener = std::move(listener);
    m_error.clear();
    // fail reads errno at once, so it must run straight after the failing call. It closes every
    // descriptor opened so far.
    auto fail = [this](const char* what) {
        m_error = std::string(what) + ": " + std::strerror(errno);
        CloseSockets();
        return false;
    };
    // Matches come back to the port the probe left from; Hello and Bye go to
    // the group on the discovery port, which cameras simulated on this
    // computer share, so the two are apart.
    m_socket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_socket < 0)
        return fail("socket");
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr = m_options.adapter;
    // Port 0 lets the system pick the source port, and the matches come back to that port.
    if (bind(m_socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
        return fail("bind");
    // Outgoing multicast leaves through the adapter's interface rather than the one the routing
    // table would choose.
    if (setsockopt(m_socket, IPPROTO_IP, IP_MULTICAST_IF, &m_options.adapter, sizeof m_options.adapter) != 0)
        return fail("choose the adapter");
    // Cameras simulated on this computer must hear our probes too.
    const unsigned char loop = 1;
    const unsigned char ttl = 1;
    // These two results are not checked. A TTL of 1 keeps probes on the local subnet.
    setsockopt(m_socket, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop);
    setsockopt(m_socket, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl);

    m_announce = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int on = 1;
    sockaddr_in port{};
    port.sin_family = AF_INET;
    port.sin_port = htons(m_options.port);
    port.sin_addr.s_addr = htonl(INADDR_ANY);
    ip_mreq membership{};
    membership.imr_multiaddr = m_options.group;
    membership.imr_interface = m_options.adapter;
    // SO_REUSEADDR must come before bind so the port can be shared. Any failure closes this socket
    // and sets it to -1, and Start goes on without Hello and Bye.
    if (m_announce >= 0 && (setsockopt(m_announce, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
                            bind(m_announce, reinterpret_cast<const sockaddr*>(&port), sizeof port) != 0 ||
                            setsockopt(m_announce, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) != 0)) {
        close(m_announce);
        m_announce = -1;
    }
    m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wake < 0)
        return fail("eventfd");
    m_stop = false;
    // The thread sends its first probe on its first pass.
    m_probeWanted = true;
    try {
        m_thread = std::thread(&WsDiscovery::Run, this);
    } catch (const std::system_error& error) {
        // No thread could be had (limits, memory): said like the other failures.
        m_error = std::string("thread: ") + error.what();
        CloseSockets();
        return false;
    }
    return true;
}

void WsDiscovery::Stop()
{
    if (m_thread.joinable()) {
        // m_stop is set before Wake, so the thread sees it when poll returns. The sockets are
        // closed only after the join, so the thread never polls a closed descriptor.
        m_stop = true;
        Wake();
        m_thread.join();
    }
    CloseSockets();
    std::lock_guard lock(m_lock);
    m_cameras.clear();
}

void WsDiscovery::CloseSockets()
{
    // Each descriptor is set to -1 after closing, so a second call closes nothing twice.
    for (int* fd : {&m_socket, &m_announce, &m_wake}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
}

void WsDiscovery::ProbeNow()
{
    m_probeWanted = true;
    Wake();
}

void WsDiscovery::Wake()
{
    if (m_wake >= 0) {
        // An eventfd takes an 8-byte counter. A failed write is ignored, because one pending wake
        // is enough.
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = write(m_wake, &one, sizeof one);
    }
}

std::vector<OnvifCamera> WsDiscovery::Cameras() const
{
    std::lock_guard lock(m_lock);
    std::vector<OnvifCamera> cameras;
    // The cameras are copied under the lock, in the map's order of endpoint text.
    for (const auto& [key, entry] : m_cameras)
        cameras.push_back(entry.camera);
    return cameras;
}

void WsDiscovery::Run()
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point nextProbe = Clock::now();
    while (!m_stop) {
        // exchange reads and clears the request in one step, so a ProbeNow that arrives during
        // SendProbe is kept for the next pass.
        if (m_probeWanted.exchange(false) || Clock::now() >= nextProbe) {
            SendProbe();
            nextProbe = Clock::now() + m_options.probeInterval;
        }
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextProbe - Clock::now()).count();
        pollfd fds[3] = {{m_socket, POLLIN, 0}, {m_wake, POLLIN, 0}, {m_announce, POLLIN, 0}};
        // The timeout runs until the next probe plus 1 ms and is never below 1 ms, so 2500 ms left
        // gives 2501. When there is no announce socket only the first two entries are polled.
        const int n = poll(fds, m_announce >= 0 ? 3 : 2, static_cast<int>(std::max<long long>(wait, 0) + 1));
        // On EINTR every revents is zero and the loop starts over. Any other poll error ends the
        // thread.
        if (n < 0 && errno != EINTR)
            break;
        if (fds[1].revents & POLLIN) {
            uint64_t count = 0;
            // Reading resets the eventfd counter, so poll stops reporting it as ready.
            [[maybe_unused]] const ssize_t r = read(m_wake, &count, sizeof count);
        }
        if (fds[0].revents & POLLIN)
            ReadDatagrams(m_socket);
        if (m_announce >= 0 && (fds[2].revents & POLLIN))
            ReadDatagrams(m_announce);
    }
}

void WsDiscovery::SendProbe()
{
    std::vector<OnvifCamera> gone;
    {
        std::lock_guard lock(m_lock);
        for (auto it = m_cameras.begin(); it != m_cameras.end();) {
            Entry& entry = it->second;
            // Cameras expire before the probe is sent. An entry that has not answered since the
            // last probe counts a miss, and at its second miss in a row it is removed.
            if (!entry.answered && ++entry.missed >= 2) {
                gone.push_back(entry.camera);
                it = m_cameras.erase(it);
                continue;
            }
            entry.answered = false;
            ++it;
        }
    }
    // The listener is called after the lock is released, so it may call Cameras.
    for (const OnvifCamera& camera : gone)
        Notify(WsdEvent::Left, camera);
    const std::string probe = BuildProbe(NewMessageId());
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(m_options.port);
    to.sin_addr = m_options.group;
    if (sendto(m_socket, probe.data(), probe.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) >= 0)
        ++m_probes;
}

void WsDiscovery::ReadDatagrams(int fd)
{
    std::string buffer(kMaxDatagramBytes, '\0');
    for (int i = 0; i < kMaxReadsPerWake && !m_stop; ++i) {
        // MSG_TRUNC makes recv return the datagram's full length even when it does not fit, and
        // the check below relies on that.
        const ssize_t n = recv(fd, buffer.data(), buffer.size(), MSG_TRUNC);
        // A negative result, such as EAGAIN on the non-blocking socket, means the queue is empty.
        if (n < 0)
            return;
        // A datagram larger than the buffer is dropped whole, never read cut.
        if (static_cast<size_t>(n) > buffer.size())
            continue;
        Handle(std::string_view(buffer.data(), static_cast<size_t>(n)));
    }
}

void WsDiscovery::Handle(std::string_view datagram)
{
    WsdMessage message;
    if (!ParseWsdMessage(datagram, m_options.adapter, m_options.mask, &message))
        return;
    for (OnvifCamera& camera : message.cameras) {
        WsdEvent event;
        {
            std::lock_guard lock(m_lock);
            auto it = m_cameras.find(camera.endpoint);
            if (message.kind == WsdKind::Bye) {
                // A Bye for an unknown endpoint is ignored. For a known one, the stored camera is
                // reported rather than the Bye's sparse copy.
                if (it == m_cameras.end())
                    continue;
                camera = it->second.camera;
                m_cameras.erase(it);
                event = WsdEvent::Left;
            } else if (camera.xaddr.empty()) {
                // Nothing to talk to (a Hello without XAddrs): it still counts as an answer.
                if (it != m_cameras.end()) {
                    it->second.answered = true;
                    it->second.missed = 0;
                }
                continue;
            } else if (it == m_cameras.end()) {
                m_cameras[camera.endpoint] = Entry{camera, true, 0};
                event = WsdEvent::Found;
            } else {
                Entry& entry = it->second;
                entry.answered = true;
                entry.missed = 0;
                // An identical answer only refreshes the counters. Any changed field replaces the
                // stored camera and reports Changed.
                if (entry.camera == camera)
                    continue;
                entry.camera = camera;
                event = WsdEvent::Changed;
            }
        }
        Notify(event, camera);
    }
}

void WsDiscovery::Notify(WsdEvent event, const OnvifCamera& camera)
{
    if (m_listener)
        m_listener(event, camera);
}

}  // namespace onvif
