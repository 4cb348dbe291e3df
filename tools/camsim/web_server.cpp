// SPDX-License-Identifier: GPL-3.0-or-later
#include "web_server.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "http_request.h"
#include "multipart_reader.h"

namespace camsim {

namespace {

// A connection that sends nothing for 10 s is closed without a reply.
constexpr int kIdleLimitMs = 10000;
// While a camera restarts, Run polls at this interval, so UpdateRestarts notices by the clock when
// the restart ends.
constexpr int kRestartPollMs = 5;
// An upload body is read in recv calls of at most 256 KiB.
constexpr size_t kReceiveChunk = 256 * 1024;
constexpr uint32_t kResetDelayMs = 50;

bool Fail(std::string* why, const std::string& what)
{
    if (why)
        *why = what + ": " + std::strerror(errno);
    return false;
}

// A listening socket on address:port (port 0: any); -1 with errno set.
int Listen(const std::string& address, uint16_t port, uint16_t* bound)
{
    // The address must be dotted IPv4; otherwise this returns -1 with EINVAL. errno is saved
    // across close, so the caller's Fail reports the real cause.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1) {
        errno = EINVAL;
        return -1;
    }
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    socklen_t length = sizeof local;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 || listen(fd, 64) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    *bound = ntohs(local.sin_port);
    return fd;
}

// MSG_NOSIGNAL makes a peer that has closed give EPIPE instead of a SIGPIPE. A zero return counts
// as failure, as does a send-timeout error.
bool SendAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

WebServer::WebServer(CameraList& cameras, bool cameraServers, const FirmwareServerOptions& firmware, IClock& clock,
                     std::function<void(const std::string&)> log)
    : m_cameras(cameras), m_cameraServers(cameraServers), m_firmware(firmware), m_web(cameras, clock),
      m_log(std::move(log))
{
}

WebServer::~WebServer()
{
    Stop();
}

void WebServer::Log(const std::string& line)
{
    if (m_log)
        m_log(line);
}

bool WebServer::OpenCameraListener(size_t camera, std::string* why)
{
    // state is a copy; its port is used below to decide whether the chosen port must be written
    // back.
    const SimCamera state = m_cameras.Get(camera);
    const std::string address(FieldText(state.record.szIP));
    uint16_t bound = 0;
    const int fd = Listen(address, state.record.nHttpPort, &bound);
    if (fd < 0)
        return Fail(why, "camera " + std::to_string(camera + 1) + ": listen on " + address + ":" +
                             std::to_string(state.record.nHttpPort));
    // A camera's listener slot has the same index as the camera.
    m_listeners[camera] = fd;
    if (state.record.nHttpPort == 0)
        m_cameras.Locked([&](std::vector<SimCamera>& cameras) { cameras[camera].record.nHttpPort = bound; });
    return true;
}

bool WebServer::Start(std::string* why)
{
    if (m_thread.joinable()) {
        if (why)
            *why = "already running";
        return false;
    }
    m_stop = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_changed = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_stop < 0 || m_changed < 0) {
        CloseAll();
        return Fail(why, "eventfd");
    }
    // There is one slot per camera plus a last one for the firmware server. A slot stays -1 when
    // camera servers or the firmware server are off, and ServeRequest recognises firmware by the
    // last index.
    m_listeners.assign(m_cameras.Size() + 1, -1);
    for (size_t i = 0; m_cameraServers && i < m_cameras.Size(); ++i) {
        // If any camera fails, CloseAll also closes the listeners already opened.
        if (!OpenCameraListener(i, why)) {
            CloseAll();
            return false;
        }
    }
    if (m_firmware.enabled) {
        const int fd = Listen(m_firmware.address, m_firmware.port, &m_firmwarePort);
        if (fd < 0) {
            Fail(why, "firmware server: listen on " + m_firmware.address + ":" + std::to_string(m_firmware.port));
            CloseAll();
            return false;
        }
        m_listeners.back() = fd;
    }
    m_thread = std::thread(&WebServer::Run, this);
    return true;
}

void WebServer::Stop()
{
    if (m_thread.joinable()) {
        const uint64_t one = 1;
        // Nothing ever reads m_stop, so it stays readable after this write. That wakes Run and
        // also every connection thread waiting in WaitReadable or SleepUnlessStopped.
        [[maybe_unused]] const ssize_t written = write(m_stop, &one, sizeof one);
        m_thread.join();
    }
    // All connection threads are joined before CloseAll closes the m_stop they poll.
    ReapConnections(true);
    CloseAll();
}

void WebServer::CloseAll()
{
    for (int& fd : m_listeners) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
    if (m_stop >= 0)
        close(m_stop);
    if (m_changed >= 0)
        close(m_changed);
    m_stop = -1;
    m_changed = -1;
}

// With all set, every thread is joined, including unfinished ones. Otherwise only those marked
// done are joined and removed.
void WebServer::ReapConnections(bool all)
{
    for (auto it = m_connectionThreads.begin(); it != m_connectionThreads.end();) {
        if (all || (*it)->done) {
            (*it)->thread.join();
            it = m_connectionThreads.erase(it);
        } else {
            ++it;
        }
    }
}

// While a camera restarts, its listener is closed, so new connections are refused. When the
// restart ends, the listener is reopened on the port stored in the camera's record; if that fails,
// this is logged and the camera stays silent.
void WebServer::UpdateRestarts(bool* anyRestarting)
{
    *anyRestarting = false;
    for (size_t i = 0; m_cameraServers && i < m_cameras.Size(); ++i) {
        if (m_web.EndRestartIfDue(i) && m_listeners[i] < 0) {
            std::string why;
            if (!OpenCameraListener(i, &why))
                Log("camsim: camera " + std::to_string(i + 1) + " cannot come back: " + why);
        }
        if (m_web.Restarting(i)) {
            *anyRestarting = true;
            if (m_listeners[i] >= 0) {
                close(m_listeners[i]);
                m_listeners[i] = -1;
            }
        }
    }
}

void WebServer::Run()
{
    std::vector<pollfd> fds;
    std::vector<size_t> owners;
    for (;;) {
        bool anyRestarting = false;
        UpdateRestarts(&anyRestarting);
        ReapConnections(false);

        // The poll set is rebuilt each turn because listeners close and reopen. owners maps each
        // poll entry to its listener slot; the first two entries, stop and change, have an unused
        // owner of 0.
        fds.assign({{m_stop, POLLIN, 0}, {m_changed, POLLIN, 0}});
        owners.assign(2, 0);
        for (size_t i = 0; i < m_listeners.size(); ++i) {
            if (m_listeners[i] >= 0) {
                fds.push_back({m_listeners[i], POLLIN, 0});
                owners.push_back(i);
            }
        }
        // A restart ends by the clock, which may run faster than real time.
        if (poll(fds.data(), fds.size(), anyRestarting ? kRestartPollMs : -1) < 0 && errno != EINTR)
            return;
        if (fds[0].revents != 0)
            return;
        if (fds[1].revents != 0) {
            uint64_t value;
            // Reading resets the eventfd counter, so it does not stay readable.
            [[maybe_unused]] const ssize_t n = read(m_changed, &value, sizeof value);
        }
        for (size_t k = 2; k < fds.size(); ++k) {
            if (!(fds[k].revents & POLLIN))
                continue;
            // Connection sockets are blocking; SO_SNDTIMEO in Serve limits how long a send can
            // wait.
            const int fd = accept4(fds[k].fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            ++m_connections;
            auto connection = std::make_unique<Connection>();
            Connection* raw = connection.get();
            // The raw pointer stays valid because the list owns the Connection until
            // ReapConnections joins its thread.
            connection->thread = std::thread(&WebServer::Serve, this, fd, owners[k], raw);
            m_connectionThreads.push_back(std::move(connection));
        }
    }
}

// Returns false on timeout, on a poll error or when stop is signalled; stop wins even if data is
// also ready.
bool WebServer::WaitReadable(int fd, int timeoutMs)
{
    pollfd fds[2] = {{fd, POLLIN, 0}, {m_stop, POLLIN, 0}};
    for (;;) {
        const int ready = poll(fds, 2, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        return ready > 0 && fds[1].revents == 0 && fds[0].revents != 0;
    }
}

// True when the full time passed; false when stop was signalled or poll failed.
bool WebServer::SleepUnlessStopped(uint32_t ms)
{
    pollfd stop{m_stop, POLLIN, 0};
    return poll(&stop, 1, static_cast<int>(ms)) == 0;
}

void WebServer::Serve(int fd, size_t listener, Connection* connection)
{
    const timeval limit{5, 0};
    // A client that stops reading makes send fail after 5 s instead of holding this thread.
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    ServeRequest(fd, listener);
    close(fd);
    // done is set only after close, so a reaped thread has already released its socket.
    connection->done = true;
}

void WebServer::ServeRequest(int fd, size_t listener)
{
    const bool firmware = listener == m_listeners.size() - 1;
    std::string received;
    size_t headEnd = std::string::npos;
    char buffer[8192];
    while (headEnd == std::string::npos) {
        // The size check runs before each read, so the head may exceed HTTP_MAX_HEAD by up to one
        // 8192-byte read before the request is abandoned.
        if (received.size() > HTTP_MAX_HEAD || !WaitReadable(fd, kIdleLimitMs))
            return;
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        received.append(buffer, static_cast<size_t>(n));
        headEnd = received.find("\r\n\r\n");
    }
    HttpRequest request;
    // Only the head up to and including the blank line is parsed; rest keeps any body bytes that
    // came with it.
    const bool parsed = ParseHttpRequest(std::string_view(received).substr(0, headEnd + 4), &request);
    const std::string rest = received.substr(headEnd + 4);

    WebAnswer answer;
    HttpMisbehaviour misbehave = HttpMisbehaviour::None;
    if (!parsed) {
        answer.status = 400;
        answer.body = "Bad Request\r\n";
    } else if (firmware) {
        ++m_firmwareRequests;
        answer = AnswerFirmwareRequest(m_firmware, request);
    } else {
        if (m_web.Restarting(listener))
            return;  // accepted just before the restart: the camera goes silent
        misbehave = m_web.Misbehaviour(listener);
        if (request.method == "POST" && CameraWeb::IsUploadCgi(request.path)) {
            // A missing or non-numeric Content-Length gives 0, so no more body is read.
            const uint64_t length = std::strtoull(request.Header("content-length").value_or("0").c_str(), nullptr, 10);
            MultipartReader reader(request.Header("content-type").value_or(""), length);
            // Buffered bytes beyond Content-Length are not passed to the reader.
            const size_t first = static_cast<size_t>(std::min<uint64_t>(rest.size(), length));
            reader.Feed(reinterpret_cast<const uint8_t*>(rest.data()), first);
            uint64_t left = length - first;
            std::vector<uint8_t> chunk(kReceiveChunk);
            while (left > 0) {
                if (!WaitReadable(fd, kIdleLimitMs))
                    return;
                // Each recv asks for no more than the bytes still expected.
                const ssize_t n = recv(fd, chunk.data(), static_cast<size_t>(std::min<uint64_t>(chunk.size(), left)), 0);
                if (n <= 0)
                    return;
                reader.Feed(chunk.data(), static_cast<size_t>(n));
                left -= static_cast<uint64_t>(n);
            }
            answer = m_web.FinishUpload(listener, request, reader.Finish());
        } else if (request.method == "GET") {
            answer = m_web.HandleGet(listener, request);
        } else {
            answer.status = 404;
            answer.body = "Not Found\r\n";
        }
        // A request that has just begun a restart wakes Run through m_changed.
        if (m_web.Restarting(listener)) {
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = write(m_changed, &one, sizeof one);
        }
        // A Slow answer waits before replying; a stop during the wait means no reply is sent.
        if (misbehave == HttpMisbehaviour::Slow && !SleepUnlessStopped(m_web.SlowMs(listener)))
            return;
    }
    const WireReply reply = BuildWireReply(answer, misbehave);
    // The pieces path sends every piece with pauses in between and ignores sendBytes.
    if (reply.pieces.empty()) {
        if (!SendAll(fd, reply.bytes.data(), reply.sendBytes))
            return;
    } else {
        size_t sent = 0;
        for (size_t i = 0; i < reply.pieces.size(); ++i) {
            if (i > 0 && !SleepUnlessStopped(HTTP_PIECE_PAUSE_MS))
                return;
            if (!SendAll(fd, reply.bytes.data() + sent, reply.pieces[i]))
                return;
            sent += reply.pieces[i];
        }
    }
    if (reply.stall && !SleepUnlessStopped(m_web.SlowMs(listener)))
        return;
    if (reply.reset) {
        // Lets the part sent arrive first, then the close sends a reset.
        SleepUnlessStopped(kResetDelayMs);
        // Linger on with a zero timeout makes the close in Serve send a reset and discard unsent
        // data; the 50 ms sleep before it lets the bytes already sent arrive.
        const linger abrupt{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &abrupt, sizeof abrupt);
    }
}

}  // namespace camsim
