// SPDX-License-Identifier: GPL-3.0-or-later
#include "cgi/cgi_sock.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <thread>

#include "cgi/http_text.h"
#include "support/trace.h"

namespace {

// Request texts are formatted into buffers of these sizes.
constexpr size_t kDownloadRequestSize = 4096;
constexpr size_t kUploadHeadSize = 4096;

bool SetBlocking(int fd, bool blocking)
{
    const int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0)
        return false;
    const int wanted = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    return fcntl(fd, F_SETFL, wanted) == 0;
}

// snprintf that reports whether the whole text fitted.
template <size_t N>
bool Format(char (&buffer)[N], int* length, const char* format, ...) __attribute__((format(printf, 3, 4)));

template <size_t N>
bool Format(char (&buffer)[N], int* length, const char* format, ...)
{
    std::memset(buffer, 0, N);
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, N, format, args);
    va_end(args);
    if (n < 0 || static_cast<size_t>(n) >= N)
        return false;
    *length = n;
    return true;
}

using Millis = std::chrono::milliseconds;

long long ElapsedMs(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

CCgiSock::CCgiSock()
{
    std::memset(m_szRecvBuf, 0, sizeof m_szRecvBuf);
    std::memset(m_szSendBuf, 0, sizeof m_szSendBuf);
}

CCgiSock::~CCgiSock()
{
    CloseSocket();
}

void CCgiSock::SetResolver(std::shared_ptr<IHostResolver> resolver)
{
    m_resolver = resolver ? std::move(resolver) : SystemResolver();
}

void CCgiSock::Abort()
{
    m_bAbort = 1;
    std::lock_guard lock(m_sockLock);
    // Wakes a send or receive blocked on the socket; the worker closes it.
    if (m_hSocket >= 0)
        shutdown(m_hSocket, SHUT_RDWR);
}

int CCgiSock::SocketHandle()
{
    std::lock_guard lock(m_sockLock);
    return m_hSocket;
}

void CCgiSock::CloseSocket()
{
    std::lock_guard lock(m_sockLock);
    if (m_hSocket >= 0)
        close(m_hSocket);
    m_hSocket = -1;
}

void CCgiSock::BeginCall(int timeout)
{
    m_nTimeout = timeout;
    m_nRetVal = CGI_RET_UNSET;
    m_nContentLen = 0;
    m_strReply.clear();
}

bool CCgiSock::SendBytes(const char* data, size_t size)
{
    const int fd = m_hSocket;  // only the worker changes it
    size_t sent = 0;
    while (sent < size) {
        const ssize_t n = send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR && !m_bAbort)
                continue;
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

bool CCgiSock::ConnectHost(const std::string& host, int port)
{
    m_nRetVal = CGI_RET_CONNECTING;
    if (m_bAbort)
        return false;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        m_nRetVal = CGI_RET_NO_SOCKET;
        return false;
    }
    {
        std::lock_guard lock(m_sockLock);
        m_hSocket = fd;
    }
    if (!SetBlocking(fd, false)) {
        CloseSocket();
        m_nRetVal = CGI_RET_MODE_FAILED;
        return false;
    }
    // A dotted address needs no lookup; a name is looked up so that an abort
    // or the call's time-out ends the wait for it.
    in_addr address{};
    if (inet_pton(AF_INET, host.c_str(), &address) != 1 &&
        !ResolveWithin(m_resolver, host, &address, m_bAbort, static_cast<long long>(m_nTimeout) * 1000,
                       CGI_POLL_STEP_MS)) {
        CloseSocket();
        return false;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr = address;
    // An immediate failure leaves no pending error to find later, so it is
    // taken here; anything else is decided by the wait.
    const bool failedAtOnce = connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 &&
                              errno != EINPROGRESS && errno != EINTR;
    if (failedAtOnce || !WaitValidConnect(true, 0)) {
        CloseSocket();
        m_nRetVal = CGI_RET_CONNECT_FAILED;
        return false;
    }
    if (!SetBlocking(fd, true)) {
        CloseSocket();
        m_nRetVal = CGI_RET_MODE_FAILED;
        return false;
    }
    const timeval limit{m_nTimeout, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    m_nRetVal = CGI_RET_CONNECTED;
    return true;
}

bool CCgiSock::WaitValidConnect(bool forWrite, int minBytes)
{
    const int fd = m_hSocket;
    const int stepsAllowed = m_nTimeout * 1000 / CGI_POLL_STEP_MS;
    const long long timeoutMs = static_cast<long long>(m_nTimeout) * 1000;
    const auto start = std::chrono::steady_clock::now();
    int steps = 0;
    while (!m_bAbort) {
        std::this_thread::sleep_for(Millis(1));
        pollfd p{fd, static_cast<short>(forWrite ? POLLOUT : POLLIN), 0};
        const int ready = poll(&p, 1, CGI_POLL_STEP_MS);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || (ready > 0 && (p.revents & POLLNVAL))) {
            TraceMsg("\n WaitValidConnect error");
            return false;
        }
        if (ready == 0) {
            if (++steps >= stepsAllowed)
                return false;
            continue;
        }
        if (forWrite) {
            // A refused connection reports writable too: only a socket without
            // a pending error is connected.
            int error = 0;
            socklen_t length = sizeof error;
            if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0 ||
                (p.revents & (POLLERR | POLLHUP)))
                return false;
            return true;
        }
        int waiting = 0;
        if (ioctl(fd, FIONREAD, &waiting) == 0 && waiting > minBytes)
            return true;
        if (ElapsedMs(start) >= timeoutMs)
            return false;
    }
    return false;
}

bool CCgiSock::RecvCgiReply()
{
    return ReceiveReply();
}

bool CCgiSock::ReceiveReply()
{
    if (!WaitValidConnect(false, CGI_REPLY_MIN_BYTES)) {
        m_nRetVal = CGI_RET_NO_REPLY;
        return false;
    }
    const int fd = m_hSocket;
    std::memset(m_szRecvBuf, 0, sizeof m_szRecvBuf);
    size_t used = 0;
    int headLen = 0;
    int contentLen = 0;
    long long bodyBytes = 0;
    bool first = true;
    while (sizeof m_szRecvBuf - used > 1 && !m_bAbort) {
        const ssize_t n = recv(fd, m_szRecvBuf + used, sizeof m_szRecvBuf - used - 1, 0);
        if (n < 0 && errno == EINTR && !m_bAbort)
            continue;
        if (n <= 0) {
            m_nRetVal = CGI_RET_RECV_FAILED;
            return false;
        }
        used += static_cast<size_t>(n);
        if (first) {
            first = false;
            m_strReply = m_szRecvBuf;
            cgi::ParseHttpHead(m_strReply, &headLen, &contentLen);
            if (headLen <= 0 || contentLen <= 0) {
                // Without a length the reply ends where the camera closed it:
                // the first chunk is taken as the whole reply.
                m_nRetVal = CGI_RET_BAD_HEADER;
                return true;
            }
            bodyBytes = n - headLen;
            m_nContentLen = contentLen;
        } else {
            bodyBytes += n;
        }
        if (bodyBytes == contentLen) {
            const size_t end = std::min<size_t>(static_cast<size_t>(headLen) + static_cast<size_t>(contentLen),
                                                sizeof m_szRecvBuf - 1);
            m_szRecvBuf[end] = '\0';
            m_strReply = m_szRecvBuf;
            return true;
        }
    }
    if (m_bAbort) {
        m_nRetVal = CGI_RET_SENT;  // sent, and the reply was not complete
        return false;
    }
    // Out of space: the body is cut at the buffer's end (the first chunk stays in m_strReply).
    return true;
}

bool CCgiSock::SplitUrl(const char* url, cgi::UrlParts* parts)
{
    // The path goes into the request line as it is.
    return cgi::ParseUrl(url ? url : "", parts) && cgi::FitsRequestLine(parts->path);
}

void CCgiSock::StripHeader()
{
    if (m_strReply.empty())
        return;
    const size_t blankLine = m_strReply.find("\r\n\r\n");
    if (blankLine != std::string::npos && blankLine > 0) {
        m_strReply.erase(0, blankLine + 4);
        return;
    }
    const size_t bareBlankLine = m_strReply.find("\n\n");
    if (bareBlankLine != std::string::npos && bareBlankLine > 0)
        m_strReply.erase(0, bareBlankLine + 2);
}

bool CCgiSock::SendCgiCmd(const char* url, int timeout)
{
    BeginCall(timeout);
    // The raw reply is parsed after the call: never let an earlier reply pass for this one's.
    std::memset(m_szRecvBuf, 0, sizeof m_szRecvBuf);
    cgi::UrlParts parts;
    if (!SplitUrl(url, &parts)) {
        m_nRetVal = CGI_RET_BAD_URL;
        return false;
    }
    int length = 0;
    if (!Format(m_szSendBuf, &length, "GET %s HTTP/1.1\r\nConnection:Close\r\n\r\n", parts.path.c_str())) {
        m_nRetVal = CGI_RET_TOO_LONG;
        return false;
    }
    if (!ConnectHost(parts.host, parts.port)) {
        TraceMsg("\r\n---连接%s端口%d失败---m_nRetVal=%d---", parts.host.c_str(), parts.port, m_nRetVal);
        return false;
    }
    if (!SendBytes(m_szSendBuf, static_cast<size_t>(length))) {
        m_nRetVal = CGI_RET_SEND_FAILED;
        CloseSocket();
        return false;
    }
    m_nRetVal = CGI_RET_SENT;
    const bool whole = ReceiveReply();
    CloseSocket();
    if (whole && !m_strReply.empty()) {
        StripHeader();
        m_nRetVal = CGI_RET_OK;
        return true;
    }
    // A reply cut by a failed receive or an abort must not pass for the reply.
    m_strReply.clear();
    if (m_nRetVal == CGI_RET_UNSET)
        m_nRetVal = CGI_RET_FAILED;
    return false;
}

bool CCgiSock::SendCgiCmd_DownloadFile(const char* url, int timeout, uint8_t* buffer, size_t bufferSize)
{
    BeginCall(timeout);
    bool ok = false;
    cgi::UrlParts parts;
    char request[kDownloadRequestSize];
    int length = 0;
    if (!SplitUrl(url, &parts)) {
        m_nRetVal = CGI_RET_BAD_URL;
    } else if (!Format(request, &length,
                       "GET %s HTTP/1.1\r\nHost: %s:%d\r\nAccept: text/html, */*\r\n"
                       "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n\r\n",
                       parts.path.c_str(), parts.host.c_str(), parts.port)) {
        m_nRetVal = CGI_RET_TOO_LONG;
    } else if (!ConnectHost(parts.host, parts.port)) {
        TraceMsg("\r\n---Connect: %s Port: %d Fail---", parts.host.c_str(), parts.port);
    } else {
        m_nRetVal = CGI_RET_SENT;
        if (!SendBytes(request, static_cast<size_t>(length))) {
            m_nRetVal = CGI_RET_SEND_FAILED;
        } else if (!WaitValidConnect(false, CGI_DOWNLOAD_MIN_BYTES)) {
            m_nRetVal = CGI_RET_NO_REPLY;
        } else {
            const int fd = m_hSocket;
            char chunk[CGI_DOWNLOAD_CHUNK_SIZE];
            std::memset(chunk, 0, sizeof chunk);
            size_t offset = 0;
            long long bodyBytes = 0;
            bool first = true;
            while (!m_bAbort) {
                const ssize_t n = recv(fd, chunk, sizeof chunk - 1, 0);
                if (n < 0 && errno == EINTR && !m_bAbort)
                    continue;
                if (n <= 0) {
                    m_nRetVal = CGI_RET_RECV_FAILED;
                    break;
                }
                size_t skip = 0;
                if (first) {
                    first = false;
                    m_strReply.assign(chunk, strnlen(chunk, static_cast<size_t>(n)));
                    int headLen = 0;
                    int contentLen = 0;
                    cgi::ParseHttpHead(m_strReply, &headLen, &contentLen);
                    TraceMsg("\r\n---nHeadLen=%d---nJpgAllLen=%d---", headLen, contentLen);
                    m_nContentLen = contentLen;
                    skip = std::min(static_cast<size_t>(std::max(headLen, 0)), static_cast<size_t>(n));
                    if (m_nContentLen > 0 && static_cast<size_t>(m_nContentLen) > bufferSize) {
                        m_nRetVal = CGI_RET_BODY_TOO_LARGE;
                        break;
                    }
                }
                const size_t count = static_cast<size_t>(n) - skip;
                // The caller's buffer bounds the copy, whatever the server declared.
                if (count > bufferSize - offset) {
                    m_nRetVal = CGI_RET_BODY_TOO_LARGE;
                    break;
                }
                if (count > 0)
                    std::memcpy(buffer + offset, chunk + skip, count);
                offset += count;
                bodyBytes += static_cast<long long>(count);
                if (bodyBytes == m_nContentLen) {
                    m_nRetVal = CGI_RET_OK;
                    ok = true;
                    break;
                }
            }
        }
    }
    if (m_nRetVal == CGI_RET_UNSET)
        m_nRetVal = CGI_RET_FAILED;
    CloseSocket();
    TraceMsg("\r\n---SendCgiCmd_DownloadFile---end---bRet=%d---m_nRetVal=%d---", ok ? 1 : 0, m_nRetVal);
    return ok;
}

bool CCgiSock::SendCgiCmd_UpgradeFile(const char* url, int timeout, const char* filePath)
{
    BeginCall(timeout);
    bool ok = false;
    int file = -1;
    const std::string boundary = cgi::MakeBoundary();
    char closing[128];
    int closingLen = 0;
    Format(closing, &closingLen, "\r\n----------%s--\r\n", boundary.c_str());
    cgi::UrlParts parts;
    [&] {
        if (!SplitUrl(url, &parts)) {
            m_nRetVal = CGI_RET_BAD_URL;
            return;
        }
        if (!ConnectHost(parts.host, parts.port)) {
            TraceMsg("\r\n---连接%s端口%d失败---", parts.host.c_str(), parts.port);
            return;
        }
        struct stat info {};
        file = filePath ? open(filePath, O_RDONLY | O_CLOEXEC) : -1;
        if (file < 0 || fstat(file, &info) != 0 || !S_ISREG(info.st_mode)) {
            m_nRetVal = CGI_RET_FILE_OPEN_FAILED;
            return;
        }
        const long long fileLen = info.st_size;
        TraceMsg("\r\n---nFileAllLen=%d---", static_cast<int>(std::min<long long>(fileLen, INT_MAX)));

        char partHead[kUploadHeadSize];
        int partLen = 0;
        if (!Format(partHead, &partLen,
                    "----------%s\r\nContent-Disposition: form-data; name=\"file\"; filename=\"%s\"\r\n"
                    "Content-Type: application/x-zip-compressed\r\nContent-Transfer-Encoding: binary\r\n\r\n",
                    boundary.c_str(), filePath)) {
            m_nRetVal = CGI_RET_TOO_LONG;
            return;
        }
        const long long contentLen = partLen + closingLen + fileLen;
        // The header declares it as a 32-bit number: a larger file cannot be announced truthfully.
        if (contentLen > INT_MAX) {
            m_nRetVal = CGI_RET_TOO_LONG;
            return;
        }
        TraceMsg("\r\n---nContAllLen=%d---", static_cast<int>(contentLen));
        char head[kUploadHeadSize];
        int headLen = 0;
        if (!Format(head, &headLen,
                    "POST %s HTTP/1.0\r\nConnection: keep-alive\r\n"
                    "Content-Type: multipart/form-data; boundary=--------%s\r\nContent-Length: %d\r\n"
                    "Host: %s:%d\r\nContent-Md5: %s\r\n"
                    "Accept: image/gif, image/jpeg, image/pjpeg, image/pjpeg, application/x-shockwave-flash, */*\r\n"
                    "Accept-Encoding: gzip,deflate\r\nUser-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n\r\n",
                    parts.path.c_str(), boundary.c_str(), static_cast<int>(contentLen), parts.host.c_str(),
                    parts.port, "")) {
            m_nRetVal = CGI_RET_TOO_LONG;
            return;
        }
        m_nRetVal = CGI_RET_SENT;
        if (!SendBytes(head, static_cast<size_t>(headLen)) || !SendBytes(partHead, static_cast<size_t>(partLen))) {
            m_nRetVal = CGI_RET_SEND_FAILED;
            return;
        }
        char piece[CGI_UPLOAD_PIECE_SIZE];
        long long sent = 0;
        while (!m_bAbort) {
            const size_t want = static_cast<size_t>(std::min<long long>(sizeof piece, fileLen - sent));
            size_t got = 0;
            while (got < want) {
                const ssize_t n = read(file, piece + got, want - got);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                got += static_cast<size_t>(n);
            }
            if (got == 0 || got < want) {
                m_nRetVal = CGI_RET_FILE_READ_FAILED;  // the file shrank or cannot be read
                return;
            }
            if (got > 0 && !SendBytes(piece, got)) {
                m_nRetVal = CGI_RET_SEND_FAILED;
                return;
            }
            sent += static_cast<long long>(got);
            if (sent == fileLen) {
                if (!SendBytes(closing, static_cast<size_t>(closingLen))) {
                    m_nRetVal = CGI_RET_SEND_FAILED;
                    return;
                }
                m_nRetVal = CGI_RET_OK;
                ok = true;
                break;
            }
        }
        if (!RecvCgiReply())
            m_strReply.clear();
        StripHeader();
        if (m_nRetVal == CGI_RET_UNSET)
            m_nRetVal = CGI_RET_FAILED;
    }();
    if (m_nRetVal == CGI_RET_UNSET)
        m_nRetVal = CGI_RET_FAILED;
    if (file >= 0)
        close(file);
    CloseSocket();
    TraceMsg("\r\n---SendCgiCmd_UpgradeFile---end---bRet=%d---m_nRetVal=%d---", ok ? 1 : 0, m_nRetVal);
    return ok;
}
