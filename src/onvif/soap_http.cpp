// SPDX-License-Identifier: GPL-3.0-or-later
#include "onvif/soap_http.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "cgi/http_reply.h"
#include "onvif/soap_xml.h"

namespace onvif {

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPollStepMs = 50;

bool EqualNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Strips blanks at both ends and a trailing CR, so a header line split on LF alone loses the rest
// of its CRLF.
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

}  // namespace

bool ParseXAddr(std::string_view url, HttpTarget* out)
{
    if (!url.starts_with("http://"))
        return false;
    url.remove_prefix(7);
    const size_t slash = url.find('/');
    const std::string_view authority = url.substr(0, slash);
    const std::string_view path = slash == std::string_view::npos ? "/" : url.substr(slash);
    // Blanks, control bytes and DEL in the path would break the request line Post writes, so such
    // an address is refused.
    for (char c : path) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F)
            return false;
    }
    const size_t colon = authority.find(':');
    const std::string host(authority.substr(0, colon));
    in_addr address{};
    if (inet_pton(AF_INET, host.c_str(), &address) != 1)
        return false;
    int port = 80;
    if (colon != std::string_view::npos) {
        const std::string digits(authority.substr(colon + 1));
        if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        port = std::atoi(digits.c_str());
        if (port < 1 || port > 65535)
            return false;
    }
    out->host = host;
    out->port = port;
    out->path = std::string(path);
    return true;
}

std::vector<std::string> HeaderValues(std::string_view head, std::string_view name)
{
    std::vector<std::string> values;
    // Lines are split on LF and the first is skipped, so the status line is never taken for a
    // header; each matching line adds its own value, keeping repeated headers apart.
    size_t at = head.find('\n');  // past the status line
    while (at != std::string_view::npos && at + 1 < head.size()) {
        const size_t start = at + 1;
        const size_t end = head.find('\n', start);
        const std::string_view line = head.substr(start, end == std::string_view::npos ? head.size() - start : end - start);
        const size_t colon = line.find(':');
        if (colon != std::string_view::npos && EqualNoCase(Trim(line.substr(0, colon)), name))
            values.emplace_back(Trim(line.substr(colon + 1)));
        at = end;
    }
    return values;
}

bool SoapHttp::SetSocket(int fd)
{
    std::lock_guard lock(m_lock);
    m_socket = fd;
    // Reading m_abort under the lock Abort also takes leaves no gap: either Abort sees this socket
    // and shuts it down, or this returns false and the caller closes it.
    return !m_abort;
}

void SoapHttp::CloseSocket()
{
    // Closing under the lock means Abort never shuts down a descriptor number after it was closed
    // and perhaps reused.
    std::lock_guard lock(m_lock);
    if (m_socket >= 0)
        close(m_socket);
    m_socket = -1;
}

void SoapHttp::Abort()
{
    // The flag is raised before taking the lock, so a Post that has not yet registered a socket
    // sees it in SetSocket or in its next wait step.
    m_abort = true;
    std::lock_guard lock(m_lock);
    // Wakes a wait on the socket; its owner closes it.
    if (m_socket >= 0)
        shutdown(m_socket, SHUT_RDWR);
}

HttpAnswer SoapHttp::Post(const HttpTarget& target, std::string_view body, std::string_view authorization,
                          int timeoutMs)
{
    HttpAnswer answer;
    // One deadline covers connect, send and receive together, so timeoutMs bounds the whole call
    // rather than each phase.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Waits in short steps so an abort is seen even before a socket exists.
    auto wait = [&](int fd, short events) -> HttpOutcome {
        for (;;) {
            if (m_abort)
                return HttpOutcome::Aborted;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return HttpOutcome::Unreachable;
            pollfd p{fd, events, 0};
            // Each poll waits at most one step, so an abort is noticed within 50 ms; EINTR
            // retries, while any other poll error counts as unreachable.
            const int n = poll(&p, 1, static_cast<int>(std::min<long long>(left, kPollStepMs)));
            if (n > 0)
                return HttpOutcome::Answered;
            if (n < 0 && errno != EINTR)
                return HttpOutcome::Unreachable;
        }
    };

    in_addr address{};
    if (inet_pton(AF_INET, target.host.c_str(), &address) != 1) {
        answer.outcome = HttpOutcome::BadAddress;
        return answer;
    }
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // A failed socket() keeps the default outcome, Unreachable.
    if (fd < 0)
        return answer;
    if (!SetSocket(fd)) {
        CloseSocket();
        answer.outcome = HttpOutcome::Aborted;
        return answer;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(target.port));
    to.sin_addr = address;
    // A nonblocking connect normally returns EINPROGRESS; completion shows as writable, and
    // SO_ERROR then tells a refused connection from an open one.
    if (connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS) {
        CloseSocket();
        return answer;
    }
    HttpOutcome step = wait(fd, POLLOUT);
    int error = 0;
    socklen_t length = sizeof error;
    if (step == HttpOutcome::Answered && (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0))
        step = HttpOutcome::Unreachable;
    if (step != HttpOutcome::Answered) {
        CloseSocket();
        answer.outcome = step;
        return answer;
    }

    // Host carries the port only when it is not 80; Connection: close lets the server end the
    // reply by closing.
    std::string request = "POST " + target.path + " HTTP/1.1\r\nHost: " + target.host;
    if (target.port != 80)
        request += ":" + std::to_string(target.port);
    request += "\r\nContent-Type: application/soap+xml; charset=utf-8\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\nConnection: close\r\n";
    if (!authorization.empty())
        request += "Authorization: " + std::string(authorization) + "\r\n";
    request += "\r\n";
    request += body;

    size_t sent = 0;
    while (sent < request.size()) {
        step = wait(fd, POLLOUT);
        if (step != HttpOutcome::Answered)
            break;
        // MSG_NOSIGNAL turns a reset peer into an error return instead of SIGPIPE; partial writes
        // loop until every byte is sent or a wait fails.
        const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            step = m_abort ? HttpOutcome::Aborted : HttpOutcome::Unreachable;
            break;
        }
        if (n > 0)
            sent += static_cast<size_t>(n);
    }
    if (step != HttpOutcome::Answered) {
        CloseSocket();
        answer.outcome = step;
        return answer;
    }

    cgi::HttpReplyReader reader(kMaxSoapBytes + 8192);
    char buffer[4096];
    while (reader.Progress() == cgi::ReplyProgress::NeedMore) {
        step = wait(fd, POLLIN);
        if (step != HttpOutcome::Answered)
            break;
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            reader.Feed(std::string_view(buffer, static_cast<size_t>(n)));
        } else if (n == 0) {
            // End of stream is passed to the reader; the loop goes on only while the reader still
            // reports NeedMore.
            reader.Close();
        } else if (errno != EAGAIN && errno != EINTR) {
            step = m_abort ? HttpOutcome::Aborted : HttpOutcome::Unreachable;
            break;
        }
    }
    CloseSocket();
    // An abort wins over every other outcome, even a reply read completely.
    if (m_abort) {
        answer.outcome = HttpOutcome::Aborted;
        return answer;
    }
    if (reader.Progress() != cgi::ReplyProgress::Complete) {
        // When every wait succeeded but the reply is incomplete, any bytes received make it
        // BadReply and none make it Unreachable.
        answer.outcome = step != HttpOutcome::Answered ? step
                         : reader.Started()             ? HttpOutcome::BadReply
                                                        : HttpOutcome::Unreachable;
        return answer;
    }
    answer.outcome = HttpOutcome::Answered;
    answer.status = reader.Status();
    // WWW-Authenticate values are taken from the head only, so body text that looks like a header
    // is never matched.
    answer.wwwAuthenticate = HeaderValues(reader.Text().substr(0, reader.HeadLength()), "WWW-Authenticate");
    answer.body = std::string(reader.Body());
    return answer;
}

}  // namespace onvif
