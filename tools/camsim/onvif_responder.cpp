// SPDX-License-Identifier: GPL-3.0-or-later
#include "onvif_responder.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "cgi/http_text.h"
#include "http_request.h"
#include "onvif/soap_xml.h"
#include "onvif/ws_security.h"
#include "onvif/ws_discovery.h"
#include "onvif/wsd_message.h"

namespace camsim {

namespace {

using Clock = std::chrono::steady_clock;
// The namespace a Probe payload must have to be answered.
constexpr const char* kDiscoveryNs = "http://schemas.xmlsoap.org/ws/2005/04/discovery";
// Cap on head plus body for one ONVIF HTTP request.
constexpr size_t kMaxRequestBytes = 64 * 1024;
// Time allowed to receive a request, and to wait for each send of the reply.
constexpr int kRequestTimeoutMs = 2000;

// Names, hardware and locations are percent-encoded because scopes are separated by blanks, and a
// blank inside a value would split it.
std::string Scopes(const OnvifSimCamera& camera)
{
    return "onvif://www.onvif.org/type/video_encoder onvif://www.onvif.org/Profile/Streaming "
           "onvif://www.onvif.org/name/" +
           cgi::PercentEncode(camera.name) + " onvif://www.onvif.org/hardware/" + cgi::PercentEncode(camera.hardware) +
           " onvif://www.onvif.org/location/" + cgi::PercentEncode(camera.location);
}

// The camera's part of a ProbeMatch or Hello.
std::string Description(const OnvifSimCamera& camera)
{
    return "<wsa:EndpointReference><wsa:Address>" + onvif::XmlEscape(camera.endpoint) +
           "</wsa:Address></wsa:EndpointReference><d:Types>dn:NetworkVideoTransmitter tds:Device</d:Types><d:Scopes>" +
           Scopes(camera) + "</d:Scopes><d:XAddrs>" + camera.XAddr() +
           "</d:XAddrs><d:MetadataVersion>1</d:MetadataVersion>";
}

// Each message gets a new MessageID. A reply carries RelatesTo and is addressed to the anonymous
// role, while an announcement has no RelatesTo and is addressed to the discovery URN.
std::string Message(const char* action, std::string_view relatesTo, std::string_view body)
{
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\""
        " xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\""
        " xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\""
        " xmlns:dn=\"http://www.onvif.org/ver10/network/wsdl\" xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\">"
        "<SOAP-ENV:Header><wsa:MessageID>" +
        onvif::NewMessageId() + "</wsa:MessageID>";
    if (!relatesTo.empty())
        text += "<wsa:RelatesTo>" + onvif::XmlEscape(relatesTo) + "</wsa:RelatesTo>";
    text += std::string("<wsa:To>") +
            (relatesTo.empty() ? "urn:schemas-xmlsoap-org:ws:2005:04:discovery"
                               : "http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous") +
            "</wsa:To><wsa:Action>http://schemas.xmlsoap.org/ws/2005/04/discovery/" + action +
            "</wsa:Action></SOAP-ENV:Header><SOAP-ENV:Body>";
    text += body;
    return text + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// A probe we answer: no Types, or Types naming NetworkVideoTransmitter or Device.
bool WantsCameras(const onvif::XmlElement& probe)
{
    const std::string types = probe.Child("Types").Text();
    if (types.empty())
        return true;
    for (const std::string& type : onvif::SplitWords(types)) {
        const std::string local = type.substr(type.find(':') + 1);
        if (local == "NetworkVideoTransmitter" || local == "Device")
            return true;
    }
    return false;
}

}  // namespace

OnvifResponder::OnvifResponder(std::vector<OnvifSimCamera> cameras, OnvifResponderOptions options)
    : m_options(std::move(options))
{
    // With no adapter set, multicast goes through loopback.
    if (m_options.adapter.s_addr == 0)
        m_options.adapter.s_addr = htonl(INADDR_LOOPBACK);
    // Both vectors are sized once here and never resized, which keeps the service references
    // stable.
    m_slots.reserve(cameras.size());
    for (OnvifSimCamera& camera : cameras)
        m_slots.push_back(Slot{std::move(camera)});
    // The services keep references into m_slots, which never grows again.
    m_services.reserve(m_slots.size());
    for (Slot& slot : m_slots)
        m_services.emplace_back(slot.camera);
}

OnvifResponder::~OnvifResponder()
{
    Stop();
}

// The listener binds the camera's own address and port, so each camera needs its address present
// in the network namespace; the error message reports errno from the call that failed.
bool OnvifResponder::OpenListener(Slot& slot, std::string* why)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int on = 1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<uint16_t>(slot.camera.port));
    if (fd < 0 || inet_pton(AF_INET, slot.camera.ip.c_str(), &local.sin_addr) != 1 ||
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 || listen(fd, 16) != 0) {
        if (why)
            *why = "cannot listen on " + slot.camera.ip + ":" + std::to_string(slot.camera.port) + ": " +
                   std::strerror(errno);
        if (fd >= 0)
            close(fd);
        return false;
    }
    slot.listener = fd;
    return true;
}

// Order: the UDP socket joins the discovery group on the adapter, every camera's listener opens,
// then the wake eventfd; only then are Hellos sent and the thread started. IP_MULTICAST_LOOP lets
// clients on the same host receive what is sent.
bool OnvifResponder::Start(std::string* why)
{
    m_udp = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int on = 1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(m_options.port);
    ip_mreq membership{};
    inet_pton(AF_INET, onvif::kWsDiscoveryGroupText, &membership.imr_multiaddr);
    membership.imr_interface = m_options.adapter;
    const unsigned char loop = 1;
    if (m_udp < 0 || setsockopt(m_udp, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        bind(m_udp, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
        setsockopt(m_udp, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership) != 0 ||
        setsockopt(m_udp, IPPROTO_IP, IP_MULTICAST_IF, &m_options.adapter, sizeof m_options.adapter) != 0 ||
        setsockopt(m_udp, IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop) != 0) {
        *why = std::string("cannot open the WS-Discovery socket (is multicast on in this network?): ") +
               std::strerror(errno);
        // Stop here only closes what was opened; no thread runs yet, so no Bye is sent.
        Stop();
        return false;
    }
    for (Slot& slot : m_slots) {
        if (!OpenListener(slot, why)) {
            Stop();
            return false;
        }
    }
    m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wake < 0) {
        *why = "eventfd failed";
        Stop();
        return false;
    }
    for (const Slot& slot : m_slots)
        Announce(slot.camera, true);
    m_stop = false;
    m_thread = std::thread(&OnvifResponder::Run, this);
    return true;
}

// Stop wakes the thread's poll through the eventfd, joins the thread, and sends a Bye for each
// camera unless silent. A second call finds no thread to join and the descriptors already at -1.
void OnvifResponder::Stop()
{
    if (m_thread.joinable()) {
        m_stop = true;
        const uint64_t one = 1;
        // The write's result is ignored; m_stop alone ends the loop once poll returns.
        [[maybe_unused]] const ssize_t n = write(m_wake, &one, sizeof one);
        m_thread.join();
        for (const Slot& slot : m_slots) {
            if (!m_silent)
                Announce(slot.camera, false);
        }
    }
    for (Slot& slot : m_slots) {
        if (slot.listener >= 0)
            close(slot.listener);
        slot.listener = -1;
    }
    for (int* fd : {&m_udp, &m_wake}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
}

// The copies are taken under m_lock, which Handle and ApplyPending also hold, so no camera is
// copied halfway through a change.
std::vector<OnvifSimCamera> OnvifResponder::Cameras() const
{
    std::lock_guard lock(m_lock);
    std::vector<OnvifSimCamera> cameras;
    for (const Slot& slot : m_slots)
        cameras.push_back(slot.camera);
    return cameras;
}

void OnvifResponder::Log(const std::string& line)
{
    if (m_options.log)
        m_options.log(line);
}

// Nothing is sent once the socket is closed, and sendto's result is ignored.
void OnvifResponder::SendTo(const std::string& text, const sockaddr_in& to)
{
    if (m_udp >= 0)
        sendto(m_udp, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

void OnvifResponder::Announce(const OnvifSimCamera& camera, bool hello)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(m_options.port);
    inet_pton(AF_INET, onvif::kWsDiscoveryGroupText, &to.sin_addr);
    if (hello) {
        SendTo(Message("Hello", "", "<d:Hello>" + Description(camera) + "</d:Hello>"), to);
    } else {
        SendTo(Message("Bye", "",
                       "<d:Bye><wsa:EndpointReference><wsa:Address>" + onvif::XmlEscape(camera.endpoint) +
                           "</wsa:Address></wsa:EndpointReference></d:Bye>"),
               to);
    }
}

// Each pass first brings back cameras whose reboot time has passed, then waits on the discovery
// socket, the wake eventfd and every listener. The wait lasts until the next camera is due back,
// or has no limit when no camera is rebooting.
void OnvifResponder::Run()
{
    std::vector<pollfd> fds;
    while (!m_stop) {
        // Cameras whose reboot is over come back at their new address.
        int waitMs = -1;
        const Clock::time_point now = Clock::now();
        for (Slot& slot : m_slots) {
            if (!slot.rebooting)
                continue;
            if (now >= slot.back) {
                {
                    std::lock_guard lock(m_lock);
                    slot.camera.ApplyPending();
                }
                slot.rebooting = false;
                std::string why;
                // If the listener cannot reopen, the camera is still announced, but with a
                // listener of -1 it is never served.
                if (!OpenListener(slot, &why))
                    Log("camsim: ONVIF " + slot.camera.endpoint + ": " + why);
                Announce(slot.camera, true);
                Log("camsim: ONVIF camera back at " + slot.camera.XAddr());
            } else {
                // One millisecond is added because duration_cast truncates: 2.4 ms left becomes 3,
                // so poll does not wake just before the camera is due.
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(slot.back - now).count() + 1;
                waitMs = waitMs < 0 ? static_cast<int>(left) : std::min(waitMs, static_cast<int>(left));
            }
        }
        // Order matters: index 0 is UDP, index 1 is the wake eventfd, and listener i sits at i +
        // 2. poll ignores entries whose descriptor is -1.
        fds.clear();
        fds.push_back({m_udp, POLLIN, 0});
        fds.push_back({m_wake, POLLIN, 0});
        for (const Slot& slot : m_slots)
            fds.push_back({slot.listener, POLLIN, 0});
        // Any poll failure other than EINTR ends the thread.
        if (poll(fds.data(), fds.size(), waitMs) < 0 && errno != EINTR)
            return;
        if (fds[0].revents & POLLIN)
            ReadDiscovery();
        // m_stop is checked between connections, so a Stop does not wait for every ready listener
        // to be served.
        for (size_t i = 0; i < m_slots.size() && !m_stop; ++i) {
            if (m_slots[i].listener >= 0 && (fds[i + 2].revents & POLLIN))
                Serve(m_slots[i]);
        }
    }
}

void OnvifResponder::ReadDiscovery()
{
    // At most 64 datagrams are read per wake-up. MSG_TRUNC makes recvfrom return the datagram's
    // real length, so a result larger than the buffer marks a truncated datagram, which is
    // dropped.
    std::string buffer(onvif::kMaxDatagramBytes, '\0');
    for (int i = 0; i < 64; ++i) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t n =
            recvfrom(m_udp, buffer.data(), buffer.size(), MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &length);
        if (n < 0)
            return;
        if (static_cast<size_t>(n) > buffer.size())
            continue;
        onvif::SoapDocument doc;
        if (!doc.Parse(std::string_view(buffer.data(), static_cast<size_t>(n))))
            continue;
        const onvif::XmlElement probe = doc.Payload();
        // Silent mode still drains the socket, but answers nothing.
        if (m_silent || probe.LocalName() != "Probe" || probe.Namespace() != kDiscoveryNs || !WantsCameras(probe))
            continue;
        // The probe's MessageID goes back as RelatesTo.
        const std::string messageId = doc.Header().Child("MessageID").Text();
        ++m_probes;
        // Each camera not rebooting sends its own ProbeMatches to the prober's address.
        for (const Slot& slot : m_slots) {
            if (slot.rebooting)
                continue;
            SendTo(Message("ProbeMatches", messageId,
                           "<d:ProbeMatches><d:ProbeMatch>" + Description(slot.camera) + "</d:ProbeMatch></d:ProbeMatches>"),
                   from);
        }
    }
}

// Each connection is served on the responder's thread, one request per connection. While it lasts
// (up to two seconds), probes and other cameras wait.
void OnvifResponder::Serve(Slot& slot)
{
    const int fd = accept4(slot.listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0)
        return;
    std::string received;
    size_t headEnd = std::string::npos;
    size_t need = 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kRequestTimeoutMs);
    char buffer[4096];
    HttpRequest request;
    bool whole = false;
    while (!m_stop && received.size() <= kMaxRequestBytes && Clock::now() < deadline) {
        pollfd p[2] = {{fd, POLLIN, 0}, {m_wake, POLLIN, 0}};
        // The 50 ms poll makes sure the deadline and the stop flag are checked again regularly.
        if (poll(p, 2, 50) <= 0)
            continue;
        // A readable wake eventfd means Stop was called, so the request is given up.
        if (p[1].revents & POLLIN)
            break;
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        // 0 means the peer closed the connection before the request was complete.
        if (n <= 0)
            break;
        received.append(buffer, static_cast<size_t>(n));
        if (headEnd == std::string::npos) {
            headEnd = received.find("\r\n\r\n");
            if (headEnd == std::string::npos)
                continue;
            headEnd += 4;
            // Only the head is parsed, once, when its blank line first appears.
            if (!ParseHttpRequest(std::string_view(received).substr(0, headEnd), &request)) {
                const std::string refusal =
                    "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
                send(fd, refusal.data(), refusal.size(), MSG_NOSIGNAL);
                break;
            }
            const std::optional<std::string> length = request.Header("content-length");
            // need is the head plus Content-Length: a 200-byte head with Content-Length 350 gives
            // 550. A missing or non-numeric length means no body.
            need = headEnd + (length ? std::strtoul(length->c_str(), nullptr, 10) : 0);
            // A request over the cap is dropped without a reply.
            if (need > kMaxRequestBytes)
                break;
        }
        // Bytes past need are ignored; only the declared body goes to Handle.
        if (received.size() >= need) {
            whole = true;
            break;
        }
    }
    if (whole) {
        bool restart = false;
        std::string reply;
        {
            std::lock_guard lock(m_lock);
            // The service is found by the slot's index, since m_services runs parallel to m_slots.
            reply = m_services[static_cast<size_t>(&slot - m_slots.data())].Handle(
                request, std::string_view(received).substr(headEnd, need - headEnd), std::time(nullptr), &restart);
        }
        size_t sent = 0;
        // The reply is sent in pieces, waiting up to the timeout for room each time; a stall or
        // error gives up on the rest.
        while (sent < reply.size()) {
            pollfd p{fd, POLLOUT, 0};
            if (poll(&p, 1, kRequestTimeoutMs) <= 0)
                break;
            const ssize_t n = send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<size_t>(n);
        }
        // The restart takes effect only after the reply has gone out. The listener closes, and Run
        // applies the pending settings and reopens once rebootTime has passed.
        if (restart) {
            // The camera restarts: its service is gone until it is back.
            close(slot.listener);
            slot.listener = -1;
            slot.rebooting = true;
            slot.back = Clock::now() + m_options.rebootTime;
            Announce(slot.camera, false);
            Log("camsim: ONVIF camera " + slot.camera.endpoint + " restarting");
        }
    }
    close(fd);
}

}  // namespace camsim
