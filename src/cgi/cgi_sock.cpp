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

#include "cgi/http_reply.h"
#include "cgi/http_text.h"
#include "support/trace.h"

namespace {

// Request texts are formatted into buffers of these sizes.
constexpr size_t kDownloadRequestSize = 4096;
// The upload's part head and request head each go into a stack buffer of this size. A longer text,
// such as one with a very long file path, ends the call with CGI_RET_TOO_LONG.
constexpr size_t kUploadHeadSize = 4096;
// A download reply's head may take this much besides its body.
constexpr size_t kDownloadHeadRoom = 4096;

// Reads the current flags and changes only O_NONBLOCK, keeping the rest; false when either fcntl
// call fails.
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

// The buffer is zeroed first. vsnprintf returns the length the whole text needs, so a result of N
// or more means the text was cut. For example, 4096 characters leave no room for the terminator in
// a 4096-byte buffer, and the call returns false without setting *length.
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

}  // namespace

// Both buffers start zeroed, so the raw reply text reads as empty before any call.
CCgiSock::CCgiSock()
{
    std::memset(m_szRecvBuf, 0, sizeof m_szRecvBuf);
    std::memset(m_szSendBuf, 0, sizeof m_szSendBuf);
}

CCgiSock::~CCgiSock()
{
    CloseSocket();
}

// A null resolver restores the system one, so this setter never leaves m_resolver empty.
void CCgiSock::SetResolver(std::shared_ptr<IHostResolver> resolver)
{
    m_resolver = resolver ? std::move(resolver) : SystemResolver();
}

void CCgiSock::Abort()
{
    // The worker's loops read this flag without the lock: the connect start, each poll round, each
    // interrupted send and each upload piece check it.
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

// A second call does nothing, because the handle is reset to -1 under the lock.
void CCgiSock::CloseSocket()
{
    std::lock_guard lock(m_sockLock);
    if (m_hSocket >= 0)
        close(m_hSocket);
    m_hSocket = -1;
}

// Resets the per-call results so nothing from an earlier request survives into this one;
// m_szRecvBuf is cleared by SendCgiCmd and KeepReply instead.
void CCgiSock::BeginCall(int timeout)
{
    m_nTimeout = timeout;
    m_nRetVal = CGI_RET_UNSET;
    m_nContentLen = 0;
    m_strReply.clear();
}

// Loops until every byte is handed to send, since send may take only part. MSG_NOSIGNAL turns a
// closed peer into an error return instead of SIGPIPE. An interrupted send is retried unless an
// abort is pending.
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

// Each failure leaves its own code. CGI_RET_CONNECTING stays when an abort was already pending or
// the name could not be resolved. The others are CGI_RET_NO_SOCKET, CGI_RET_MODE_FAILED and
// CGI_RET_CONNECT_FAILED. Success leaves CGI_RET_CONNECTED with a blocking socket.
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
        // The handle is published under the lock so that Abort can shut down a socket that is
        // still connecting.
        m_hSocket = fd;
    }
    // Non-blocking mode lets connect return at once, so the wait below can honour the time-out and
    // an abort.
    if (!SetBlocking(fd, false)) {
        CloseSocket();
        m_nRetVal = CGI_RET_MODE_FAILED;
        return false;
    }
    // A dotted address needs no lookup; a name is looked up so that an abort
    // or the call's time-out ends the wait for it.
    in_addr address{};
    // The lookup gets the call's time-out in milliseconds: a timeout of 5 gives 5000.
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
    // Deadline() is taken here, after any lookup, so the connect wait gets a full time-out of its
    // own.
    if (failedAtOnce || !WaitValidConnect(true, Deadline())) {
        CloseSocket();
        m_nRetVal = CGI_RET_CONNECT_FAILED;
        return false;
    }
    if (!SetBlocking(fd, true)) {
        CloseSocket();
        m_nRetVal = CGI_RET_MODE_FAILED;
        return false;
    }
    // Both limits are whole seconds from the call's timeout: 5 bounds each single blocking send or
    // receive at 5 seconds.
    const timeval limit{m_nTimeout, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    m_nRetVal = CGI_RET_CONNECTED;
    return true;
}

// Each round sleeps 1 ms and then polls for at most CGI_POLL_STEP_MS, so an abort is noticed
// within about one step. The deadline is checked only when a round ends without an event. The
// function returns false on an abort, a poll error, an invalid descriptor or the deadline.
bool CCgiSock::WaitValidConnect(bool forWrite, std::chrono::steady_clock::time_point deadline)
{
    const int fd = m_hSocket;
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
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            continue;
        }
        if (!forWrite)
            return true;  // bytes, or the end of the connection: either is for the reader to judge
        // A refused connection reports writable too: only a socket without
        // a pending error is connected.
        int error = 0;
        socklen_t length = sizeof error;
        // Beyond the pending error, a writable report that comes with an error or hang-up flag is
        // also rejected.
        return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0 &&
               !(p.revents & (POLLERR | POLLHUP));
    }
    return false;
}

std::chrono::steady_clock::time_point CCgiSock::Deadline() const
{
    return std::chrono::steady_clock::now() + std::chrono::seconds(m_nTimeout);
}

// Feeds the reader chunk by chunk until it reports a complete, malformed or oversized reply, then
// maps the HTTP status. Any 2xx gives CGI_RET_OK, 401 gives CGI_RET_AUTH_FAILED, and any other
// status, e.g. 404 or 500, gives CGI_RET_HTTP_STATUS. An abort during a wait or receive reports
// CGI_RET_SENT.
int CCgiSock::ReceiveReply(cgi::HttpReplyReader& reader, bool keepFirstPart)
{
    m_nHttpStatus = 0;
    m_strHttpReason.clear();
    // The whole reply has the call's time-out: a server that sends a byte now
    // and then cannot hold the call.
    const auto deadline = Deadline();
    const int fd = m_hSocket;
    char chunk[CGI_DOWNLOAD_CHUNK_SIZE];
    for (;;) {
        if (!WaitValidConnect(false, deadline))
            return m_bAbort ? CGI_RET_SENT : CGI_RET_NO_REPLY;
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR && !m_bAbort)
            continue;
        if (n < 0)
            return m_bAbort ? CGI_RET_SENT : CGI_RET_RECV_FAILED;
        cgi::ReplyProgress progress;
        if (n == 0) {
            // A peer that closes before sending anything gives CGI_RET_NO_REPLY. One that closes
            // part-way lets the reader judge what it holds through Close.
            if (!reader.Started())
                return CGI_RET_NO_REPLY;
            progress = reader.Close();
            if (progress == cgi::ReplyProgress::NeedMore)
                return CGI_RET_RECV_FAILED;  // closed before the reply was complete
        } else {
            progress = reader.Feed(std::string_view(chunk, static_cast<size_t>(n)));
        }
        switch (progress) {
        case cgi::ReplyProgress::NeedMore: continue;
        case cgi::ReplyProgress::Malformed: return CGI_RET_BAD_HEADER;
        case cgi::ReplyProgress::TooLarge:
            // With keepFirstPart, a reply too large for the reader still counts when its status
            // line was read. RecvCgiReply asks for this; the download does not.
            if (!keepFirstPart || reader.Status() == 0)
                return CGI_RET_BODY_TOO_LARGE;
            break;
        case cgi::ReplyProgress::Complete: break;
        }
        break;
    }
    // Status and reason are recorded only for a reply that got this far. Every earlier return
    // leaves status 0, which HttpStatusText turns into an empty text.
    m_nHttpStatus = reader.Status();
    m_strHttpReason = reader.Reason();
    if (m_nHttpStatus >= 200 && m_nHttpStatus < 300)
        return CGI_RET_OK;
    // Only a camera's own answer is a verdict; an error page is the server's.
    return m_nHttpStatus == 401 ? CGI_RET_AUTH_FAILED : CGI_RET_HTTP_STATUS;
}

bool CCgiSock::RecvCgiReply()
{
    cgi::HttpReplyReader reader(CGI_RECV_BUFFER_SIZE - 1);
    m_nRetVal = ReceiveReply(reader, true);
    return KeepReply(reader);
}

// On any code other than CGI_RET_OK, both the raw buffer and m_strReply are left empty, so nothing
// from a failed call can be parsed as a reply.
bool CCgiSock::KeepReply(const cgi::HttpReplyReader& reader)
{
    std::memset(m_szRecvBuf, 0, sizeof m_szRecvBuf);
    m_strReply.clear();
    if (m_nRetVal != CGI_RET_OK)
        return false;
    std::string_view text = reader.Text();
    if (reader.Progress() == cgi::ReplyProgress::TooLarge) {
        // A camera reply longer than the buffer is read up to its last whole
        // statement: its first values are the camera's, a cut one would not be.
        const size_t end = text.find_last_of(";\n");
        // Example: a cut text ending "\r\n\r\nvar a='1';var b='2" keeps everything through "var
        // a='1';". When no ';' or '\n' lies after the head, only the head is kept and the body is
        // empty.
        text = text.substr(0, end == std::string_view::npos || end < reader.HeadLength() ? reader.HeadLength() : end + 1);
    }
    std::memcpy(m_szRecvBuf, text.data(), text.size());  // the reader's limit keeps a zero at the end
    const std::string_view body = text.substr(reader.HeadLength());
    // strnlen stops m_strReply at the first zero byte in the body, while m_nContentLen below
    // counts the whole body.
    m_strReply.assign(body.data(), strnlen(body.data(), body.size()));
    m_nContentLen = static_cast<int>(body.size());
    return true;
}

std::string CCgiSock::HttpStatusText() const
{
    // Empty when no status line was read.
    return m_nHttpStatus == 0 ? std::string() : cgi::StatusLineText(m_nHttpStatus, m_strHttpReason);
}

bool CCgiSock::SplitUrl(const char* url, cgi::UrlParts* parts)
{
    // The path goes into the request line as it is.
    return cgi::ParseUrl(url ? url : "", parts) && cgi::FitsRequestLine(parts->path);
}

// The steps run in this order: reset, check the URL, format the request, connect, send, receive,
// close. Each failing step leaves its own code in m_nRetVal. Every path that opened a socket
// closes it.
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
    // The request is built before connecting, so a URL too long for m_szSendBuf never opens a
    // connection.
    int length = 0;
    // HTTP/1.1 servers refuse a request without Host (400).
    if (!Format(m_szSendBuf, &length, "GET %s HTTP/1.1\r\nHost: %s\r\nConnection:Close\r\n\r\n",
                parts.path.c_str(), cgi::HostHeaderValue(parts.host, parts.port).c_str())) {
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
    // The receive replaces this code; on an abort it sets CGI_RET_SENT again.
    m_nRetVal = CGI_RET_SENT;
    const bool whole = RecvCgiReply();
    CloseSocket();
    return whole;
}

// Nothing is copied into the caller's buffer unless the whole body fits. On success m_nContentLen
// is the body's length, and m_strReply holds the reply head rather than the body.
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
        } else {
            // Room for any sensible head; the body itself must fit the caller's buffer.
            cgi::HttpReplyReader reader(kDownloadHeadRoom + bufferSize);
            // Passing false makes any reply beyond the reader's limit end as
            // CGI_RET_BODY_TOO_LARGE, never as a cut body.
            m_nRetVal = ReceiveReply(reader, false);
            // The head is kept whenever a status line was read, even for an error or oversized
            // reply.
            if (reader.Status() != 0) {
                m_strReply.assign(reader.Text().substr(0, reader.HeadLength()));
                TraceMsg("\r\n---nHeadLen=%d---nJpgAllLen=%d---", static_cast<int>(reader.HeadLength()),
                         static_cast<int>(reader.Body().size()));
            }
            // The reader allows kDownloadHeadRoom bytes for the head, so a shorter head lets a
            // body larger than bufferSize arrive as CGI_RET_OK. For example, a 300-byte head
            // leaves room for 3796 extra body bytes, which is why the size is checked again.
            if (m_nRetVal == CGI_RET_BODY_TOO_LARGE ||
                (m_nRetVal == CGI_RET_OK && reader.Body().size() > bufferSize)) {
                m_nRetVal = CGI_RET_BODY_TOO_LARGE;
                // Reports the length the server declared, clamped to 0..INT_MAX, instead of what
                // was received.
                m_nContentLen = static_cast<int>(std::clamp<long long>(reader.ContentLength(), 0, INT_MAX));
            } else if (m_nRetVal == CGI_RET_OK) {
                const std::string_view body = reader.Body();
                if (!body.empty())
                    std::memcpy(buffer, body.data(), body.size());
                m_nContentLen = static_cast<int>(body.size());
                ok = true;
            }
        }
    }
    // Ensures the call never reports CGI_RET_UNSET.
    if (m_nRetVal == CGI_RET_UNSET)
        m_nRetVal = CGI_RET_FAILED;
    CloseSocket();
    TraceMsg("\r\n---SendCgiCmd_DownloadFile---end---bRet=%d---m_nRetVal=%d---", ok ? 1 : 0, m_nRetVal);
    return ok;
}

// Sends the file as one multipart/form-data part, in this order: request head, part head, file
// content in pieces, closing boundary, then the camera's reply. Inside the lambda each failed step
// returns early, and the cleanup after the lambda always runs. The connection is made before the
// file is opened, so a missing file is found only after connecting.
bool CCgiSock::SendCgiCmd_UpgradeFile(const char* url, int timeout, const char* filePath)
{
    BeginCall(timeout);
    bool ok = false;
    int file = -1;
    // The header's boundary parameter is eight dashes plus this text. Multipart delimiters are
    // "--" plus that parameter, which is why the part head and the closing line begin with ten
    // dashes.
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
        // Only a regular file passes. A directory, a device or a null path fails here with
        // CGI_RET_FILE_OPEN_FAILED.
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
        // Content-Length counts the part head, the file and the closing line, but not the request
        // head. For example, a 180-byte part head, a 60-byte closing line and a 1,000,000-byte
        // file give 1,000,240.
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
        // Each round reads up to one piece, looping over short reads, and sends it. An abort stops
        // before the next round with ok still false.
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
            // A file that ends early ends the call with CGI_RET_FILE_READ_FAILED before more is
            // sent. So does an empty file, whose first round wants and gets nothing.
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
                // OK here marks only that the body went out; the reply read next replaces it with
                // its own code.
                m_nRetVal = CGI_RET_OK;
                ok = true;
                break;
            }
        }
        // The body went out whole (or the call was stopped): the reply decides.
        RecvCgiReply();
        if (m_nRetVal == CGI_RET_UNSET)
            m_nRetVal = CGI_RET_FAILED;
    }();
    if (m_nRetVal == CGI_RET_UNSET)
        m_nRetVal = CGI_RET_FAILED;
    // The file is closed here on every path, including the early returns from the lambda.
    if (file >= 0)
        close(file);
    CloseSocket();
    TraceMsg("\r\n---SendCgiCmd_UpgradeFile---end---bRet=%d---m_nRetVal=%d---", ok ? 1 : 0, m_nRetVal);
    return ok;
}
