// SPDX-License-Identifier: GPL-3.0-or-later
// The camera HTTP client: one request per call on a fresh TCP connection, with
// a time-out, a result code for every outcome, and an abort that another
// thread can use to cut a running call short.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "cgi/cgi_result.h"
#include "cgi/host_resolver.h"
#include "cgi/http_reply.h"
#include "cgi/http_text.h"

constexpr size_t CGI_RECV_BUFFER_SIZE = 10240;
constexpr size_t CGI_SEND_BUFFER_SIZE = 2048;
constexpr size_t CGI_DOWNLOAD_CHUNK_SIZE = 4096;
constexpr size_t CGI_UPLOAD_PIECE_SIZE = 2048;
constexpr int CGI_POLL_STEP_MS = 50;

class CCgiSock {
public:
    CCgiSock();
    virtual ~CCgiSock();
    CCgiSock(const CCgiSock&) = delete;
    CCgiSock& operator=(const CCgiSock&) = delete;

    // GET; afterwards m_strReply holds the reply body and m_szRecvBuf the
    // reply's head followed by its body (chunk framing removed). True only for
    // a whole reply with a 2xx status (one larger than the buffer is kept up
    // to its last whole statement); otherwise m_strReply is empty and
    // m_nRetVal says why (CGI_RET_AUTH_FAILED for 401, CGI_RET_HTTP_STATUS for
    // any other status, with the status kept in m_nHttpStatus).
    bool SendCgiCmd(const char* url, int timeout);
    // GET whose body goes to buffer (at most bufferSize bytes); true for a
    // whole 2xx reply. A larger body fails with CGI_RET_BODY_TOO_LARGE.
    bool SendCgiCmd_DownloadFile(const char* url, int timeout, uint8_t* buffer, size_t bufferSize);
    // Multipart POST of the file at filePath; true when the whole body went out,
    // whatever the reply (m_nRetVal tells about the reply).
    bool SendCgiCmd_UpgradeFile(const char* url, int timeout, const char* filePath);

    // Host names are looked up through it (the system's resolver unless
    // replaced; null restores that). Set while no call runs.
    void SetResolver(std::shared_ptr<IHostResolver> resolver);

    // From any thread: the running call ends at its next check, a blocked send
    // or receive at once; later calls fail early until ClearAbort.
    void Abort();
    void ClearAbort() { m_bAbort = 0; }
    bool IsAborted() const { return m_bAbort != 0; }

    // The connection of the running call, -1 when there is none.
    int SocketHandle();

    // "404 Not Found" for the last reply's status line; empty when none was read.
    std::string HttpStatusText() const;

    std::string m_strReply;
    int m_nTimeout = 5;
    int m_nRetVal = CGI_RET_UNSET;
    int m_nContentLen = 0;
    int m_nHttpStatus = 0;  // of the last reply; 0 when none was read
    std::string m_strHttpReason;
    char m_szRecvBuf[CGI_RECV_BUFFER_SIZE];
    char m_szSendBuf[CGI_SEND_BUFFER_SIZE];

protected:
    // Sends every byte or fails; tests watch the pieces through it.
    virtual bool SendBytes(const char* data, size_t size);

private:
    void BeginCall(int timeout);
    // ParseUrl, and a path that can stand in a request line.
    static bool SplitUrl(const char* url, cgi::UrlParts* parts);
    bool ConnectHost(const std::string& host, int port);
    // Until the socket is connected (forWrite) or has something to read, its
    // end included; false at the deadline, on an error or an abort.
    bool WaitValidConnect(bool forWrite, std::chrono::steady_clock::time_point deadline);
    std::chrono::steady_clock::time_point Deadline() const;
    // Reads one reply through reader within the call's time-out; the result
    // code of what came (CGI_RET_OK only for a 2xx reply that is whole, or
    // with keepFirstPart larger than the reader takes).
    int ReceiveReply(cgi::HttpReplyReader& reader, bool keepFirstPart);
    // The reply of SendCgiCmd and of the upload, kept in m_szRecvBuf and
    // m_strReply; true when it is a whole 2xx reply.
    bool RecvCgiReply();
    bool KeepReply(const cgi::HttpReplyReader& reader);
    void CloseSocket();

    std::atomic<int> m_bAbort{0};
    std::shared_ptr<IHostResolver> m_resolver = SystemResolver();
    // Guards m_hSocket: the worker closes it under the lock and an aborting
    // thread shuts it down under the lock, so it never touches a number that
    // was closed and handed out again.
    std::mutex m_sockLock;
    int m_hSocket = -1;
};
