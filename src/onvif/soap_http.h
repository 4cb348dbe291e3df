// SPDX-License-Identifier: GPL-3.0-or-later
// One SOAP request over HTTP POST on a fresh connection, with a time-out and
// an abort another thread may raise; the reply is read by the CGI client's
// HTTP reply reader.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace onvif {

struct HttpTarget {
    std::string host;  // dotted IPv4
    int port = 80;
    std::string path = "/";
};

// "http://A.B.C.D[:PORT][/PATH]"; false for anything else (names, https,
// IPv6, control characters in the path).
bool ParseXAddr(std::string_view url, HttpTarget* out);

enum class HttpOutcome { Answered, BadAddress, Unreachable, Aborted, BadReply };

struct HttpAnswer {
    HttpOutcome outcome = HttpOutcome::Unreachable;
    int status = 0;
    std::vector<std::string> wwwAuthenticate;  // every WWW-Authenticate value
    std::string body;
};

// The header values of name (case-insensitive) in an HTTP head.
std::vector<std::string> HeaderValues(std::string_view head, std::string_view name);

class SoapHttp {
public:
    // Sends body to the target; authorization is the Authorization header's
    // value or empty. Waits at most timeoutMs for connection and reply.
    HttpAnswer Post(const HttpTarget& target, std::string_view body, std::string_view authorization, int timeoutMs);

    // From any thread: the running call ends at once, later ones fail until ClearAbort.
    void Abort();
    void ClearAbort() { m_abort = false; }

private:
    bool SetSocket(int fd);
    void CloseSocket();

    std::atomic<bool> m_abort{false};
    std::mutex m_lock;  // guards m_socket against a shutdown from another thread
    int m_socket = -1;
};

}  // namespace onvif
