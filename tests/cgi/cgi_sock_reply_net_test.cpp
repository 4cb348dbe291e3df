// SPDX-License-Identifier: GPL-3.0-or-later
// The transport against a server that answers with canned bytes, written in
// pieces: what each request carries, and how every framing and status of a
// reply ends a call. The calls' time-out is long; a call that waited for
// more than the reply holds would end with another result.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "cgi/cgi_oper.h"
#include "cgi/cgi_sock.h"

namespace {

// Passed as the time-out to every call; each canned reply below ends by its framing or by a close,
// so none of these tests depends on this running out.
constexpr int kTimeout = 20;

// Accepts one connection on 127.0.0.77, reads the request head, writes the
// pieces with a short pause between them, then closes the connection or
// keeps it open until the client does.
class CannedServer {
public:
    // The listener is bound before the thread starts, so Url() and Port() are valid as soon as the
    // constructor returns, even before the client connects.
    CannedServer(std::vector<std::string> pieces, bool closeAfter)
    {
        m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(0x7F00004D);
        // sin_port is still zero from the value-initialisation, so the kernel picks a free port;
        // getsockname below reads it back.
        bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        // A backlog of one is enough, because Serve accepts exactly one connection.
        listen(m_listener, 1);
        socklen_t length = sizeof address;
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        // The pieces are moved into the lambda, so the server thread owns its own copy for the
        // whole exchange.
        m_thread = std::thread([this, pieces = std::move(pieces), closeAfter] { Serve(pieces, closeAfter); });
    }
    ~CannedServer()
    {
        m_stop = true;
        // Shutting the listener down wakes an accept4 that is still waiting when no client ever
        // connected, so the join below cannot hang on it.
        shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        close(m_listener);
    }
    std::string Url(const char* path = "/get_status.cgi?user=a") const
    {
        return "http://127.0.0.77:" + std::to_string(m_port) + path;
    }
    int Port() const { return m_port; }
    // The request head as it arrived; read after the call.
    std::string Request()
    {
        // The join waits until Serve has returned, so m_request is no longer being written; with
        // closeAfter false that happens only after the client has closed its end.
        m_thread.join();
        // An empty thread keeps m_thread joinable, so the destructor's join does not throw
        // std::system_error after Request() has already joined.
        m_thread = std::thread([] {});
        return m_request;
    }

private:
    void Serve(const std::vector<std::string>& pieces, bool closeAfter)
    {
        const int fd = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        char buffer[4096];
        // Reads only up to the blank line that ends the head; the requests under test carry no
        // body. A close or error (n <= 0) ends the read with whatever arrived.
        while (m_request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            m_request.append(buffer, static_cast<size_t>(n));
        }
        for (const std::string& piece : pieces) {
            // MSG_NOSIGNAL turns a write to a client that already closed into an error return
            // instead of a SIGPIPE that would end the test process.
            send(fd, piece.data(), piece.size(), MSG_NOSIGNAL);
            // The pause makes the pieces likely to arrive in separate reads, so the client has to
            // put the reply back together across them.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        if (!closeAfter) {
            // Until the client closes: a reply it did not see as whole would hold the call.
            while (!m_stop && recv(fd, buffer, sizeof buffer, 0) > 0) {
            }
        }
        close(fd);
    }

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::string m_request;
    std::thread m_thread;
};

TEST(CgiSockRequestTest, EveryGetNamesItsHost)
{
    CannedServer server({"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}, false);
    CCgiSock sock;
    ASSERT_TRUE(sock.SendCgiCmd(server.Url().c_str(), kTimeout));
    // The request is compared byte for byte, including the missing blank after "Connection:", so
    // any change in header order or spacing fails here.
    EXPECT_EQ(server.Request(), "GET /get_status.cgi?user=a HTTP/1.1\r\nHost: 127.0.0.77:" +
                                    std::to_string(server.Port()) + "\r\nConnection:Close\r\n\r\n");
}

// One reply script and what the call must report afterwards; code is the expected m_nRetVal, and
// SendCgiCmd must return true exactly when it is CGI_RET_OK.
struct ReplyCase {
    const char* name;
    std::vector<std::string> pieces;
    bool closeAfter;
    int code;
    const char* body;  // m_strReply after the call
    // Empty when no status line was read, as in the cases that close early or send no status line.
    const char* httpStatus;
};

// gtest prints the parameter through this on failure, so only the case name appears instead of its
// raw bytes.
void PrintTo(const ReplyCase& c, std::ostream* os)
{
    *os << c.name;
}

class CgiSockReplyTest : public testing::TestWithParam<ReplyCase> {};

TEST_P(CgiSockReplyTest, EndsAsTheReplySays)
{
    const ReplyCase& c = GetParam();
    CannedServer server(c.pieces, c.closeAfter);
    CCgiSock sock;
    EXPECT_EQ(sock.SendCgiCmd(server.Url().c_str(), kTimeout), c.code == CGI_RET_OK);
    EXPECT_EQ(sock.m_nRetVal, c.code);
    EXPECT_EQ(sock.m_strReply, c.body);
    EXPECT_EQ(sock.HttpStatusText(), c.httpStatus);
    // Whatever the outcome, the call leaves no socket open behind it.
    EXPECT_EQ(sock.SocketHandle(), -1);
}

// 27 bytes long, which is the Content-Length in the first case and 9 + 0x12 in the chunked case.
const char* const kStatus = "var sys_ver='48.53.210.12';";

// Only a 2xx reply fills m_strReply: the 404 and 500 bodies arrive whole yet leave it empty. A 401
// gets its own code instead of CGI_RET_HTTP_STATUS. A close after 15 of 27 promised bytes is a
// receive failure, a close before any byte is no reply, and text without a status line is a bad
// header.
INSTANTIATE_TEST_SUITE_P(
    Replies, CgiSockReplyTest,
    testing::Values(
        ReplyCase{"short_reply_with_length", {"HTTP/1.0 200 OK\r\nContent-Length: 27\r\n\r\nvar sys_ver='48.53.210.12';"},
                  false, CGI_RET_OK, kStatus, "200 OK"},
        ReplyCase{"short_reply_ended_by_close", {"HTTP/1.0 200 OK\r\n\r\n", kStatus}, true, CGI_RET_OK, kStatus,
                  "200 OK"},
        ReplyCase{"pieces_without_length", {"HTTP/1.1 200 OK\r\n", "Server: x\r\n\r\nvar sys_", "ver='48.53.210.12';"},
                  true, CGI_RET_OK, kStatus, "200 OK"},
        ReplyCase{"chunked_pieces",
                  {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\nvar sys_v", "\r\n12\r\ner='48.53.210.12';\r\n",
                   "0\r\n\r\n"},
                  false, CGI_RET_OK, kStatus, "200 OK"},
        ReplyCase{"not_found_page_with_pairs",
                  {"HTTP/1.1 404 Not Found\r\nContent-Length: 35\r\n\r\n<meta http-equiv=refresh content=0>"},
                  false, CGI_RET_HTTP_STATUS, "", "404 Not Found"},
        ReplyCase{"server_error_ended_by_close", {"HTTP/1.0 500 Internal Server Error\r\n\r\n", "result=0"}, true,
                  CGI_RET_HTTP_STATUS, "", "500 Internal Server Error"},
        ReplyCase{"unauthorized_is_the_account", {"HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n"}, false,
                  CGI_RET_AUTH_FAILED, "", "401 Unauthorized"},
        ReplyCase{"closed_mid_body", {"HTTP/1.1 200 OK\r\nContent-Length: 27\r\n\r\nvar sys_ver='48"}, true,
                  CGI_RET_RECV_FAILED, "", ""},
        ReplyCase{"closed_without_a_byte", {}, true, CGI_RET_NO_REPLY, "", ""},
        ReplyCase{"no_status_line", {"var sys_ver='48.53.210.12';\r\n\r\n"}, false, CGI_RET_BAD_HEADER, "", ""}),
    [](const testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

TEST(CgiOperReplyTest, AStatusWithoutTheVersionIsNoVersion)
{
    // A status without sys_ver and one whose sys_ver is only blanks must both end as no version.
    for (const char* body : {"var app_ver='1';", "var sys_ver='  ';"}) {
        SCOPED_TRACE(body);
        CannedServer server({std::string("HTTP/1.0 200 OK\r\n\r\n") + body}, true);
        CCgiOper oper;
        // Seeded with a value so the check below shows that ReadSysVer clears the output when it
        // finds no version.
        std::string version = "stale";
        EXPECT_EQ(oper.ReadSysVer(server.Url().c_str(), kTimeout, version), CGI_RET_NO_VERSION);
        EXPECT_EQ(version, "");
    }
    CannedServer server({"HTTP/1.0 200 OK\r\n\r\nvar sys_ver=' 48.2.20.5 ';"}, true);
    CCgiOper oper;
    std::string version;
    // The blanks around the version are trimmed before it is handed back.
    EXPECT_EQ(oper.ReadSysVer(server.Url().c_str(), kTimeout, version), CGI_RET_OK);
    EXPECT_EQ(version, "48.2.20.5");
}

TEST(CgiOperReplyTest, AnErrorPageIsNeverAVerdict)
{
    // "result=0" in a server's error page once passed as the camera's "done".
    CannedServer server({"HTTP/1.1 500 Internal Server Error\r\nContent-Length: 8\r\n\r\nresult=0"}, false);
    CCgiOper oper;
    // Seeded with a distinct value so the check below shows that ExecCmd wrote ret itself.
    int ret = CGI_RET_UNSET;
    int length = 0;
    EXPECT_FALSE(oper.ExecCmd(server.Url().c_str(), kTimeout, ret, length));
    EXPECT_EQ(ret, CGI_RET_HTTP_STATUS);
}

}  // namespace
