// SPDX-License-Identifier: GPL-3.0-or-later
// The HTTP transport and the CGI layer against real web servers (lighttpd and
// busybox httpd) serving the camera's CGIs as shell scripts: status replies in
// every framing those servers use, error pages, and uploads compared byte for
// byte. Each test runs once per server.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>

#include "cgi/cgi_oper.h"
#include "cgi/cgi_url.h"
#include "common/real_web_gtest.h"
#include "web_sim.h"

namespace {

CameraConnInfo Conn(const RealWebServer& server, const std::string& password = "")
{
    CameraConnInfo conn{};
    PutConnText(conn.szHost, server.Address());
    conn.nPort = server.Port();
    PutConnText(conn.szUser, "admin");
    PutConnText(conn.szPassword, password);
    return conn;
}

// Starts the server of the kind, or skips when it is not installed.
std::unique_ptr<RealWebServer> StartServer(RealServerKind kind)
{
    auto server = std::make_unique<RealWebServer>(kind, RealServerAddress(kind));
    std::string why;
    if (!server->Start(&why)) {
        ADD_FAILURE() << why;
        return nullptr;
    }
    return server;
}

// A raw GET with a Host line; everything the server sent until it closed.
std::string RawGet(const RealWebServer& server, const std::string& target)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(server.Port());
    inet_pton(AF_INET, server.Address().c_str(), &to.sin_addr);
    const timeval limit{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::string reply;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
        const std::string request =
            "GET " + target + " HTTP/1.1\r\nHost: " + server.Address() + "\r\nConnection: close\r\n\r\n";
        if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
            char buffer[4096];
            ssize_t n;
            while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0)
                reply.append(buffer, static_cast<size_t>(n));
        }
    }
    close(fd);
    return reply;
}

// The shapes the tests below count on: if a server version stops producing
// them, the tests would pass without covering them.
TEST(RealWebFraming, ServersFrameCgiOutputAsTheTestsExpect)
{
    for (const RealServerKind kind : {RealServerKind::Lighttpd, RealServerKind::Busybox}) {
        SCOPED_TRACE(RealServerName(kind));
        if (!RealServerMissing(kind).empty())
            continue;
        std::unique_ptr<RealWebServer> server = StartServer(kind);
        ASSERT_TRUE(server);
        const CameraConnInfo conn = Conn(*server);
        // The request target: the URL without "http://ADDRESS".
        const std::string url = cgi::CameraCgiUrl(conn, "get_status.cgi", false);
        const std::string target = url.substr(url.find('/', std::string("http://").size()));
        server->SetStatusMode(StatusMode::Pieces);
        const std::string pieces = RawGet(*server, target);
        EXPECT_NE(pieces.find("sys_ver='1.2.3.4'"), std::string::npos) << pieces;
        if (kind == RealServerKind::Lighttpd) {
            EXPECT_NE(pieces.find("Transfer-Encoding: chunked\r\n"), std::string::npos) << pieces;
        } else {
            EXPECT_EQ(pieces.find("Content-Length"), std::string::npos) << pieces;
            server->SetStatusMode(StatusMode::Normal);
            const std::string normal = RawGet(*server, target);
            EXPECT_EQ(normal.rfind("HTTP/1.", 0), 0u) << normal;
            // Shorter than the 164 bytes clients used to wait for.
            EXPECT_LT(normal.size(), 164u) << normal;
        }
    }
}

// How get_status.cgi is reached and what the transport must make of it.
struct StatusCase {
    const char* name;
    StatusMode mode;
    const char* password;
    bool cgiMissing;
    int lighttpdCode;  // nRet
    int busyboxCode;
    bool versionKnown;  // sys_ver is 1.2.3.4; otherwise there must be no sys_ver at all
    const char* status;  // the status line's code and reason, when a reply came
};

void PrintTo(const StatusCase& c, std::ostream* os)
{
    *os << c.name;
}

class RealWebStatusTest : public testing::TestWithParam<std::tuple<RealServerKind, StatusCase>> {};

TEST_P(RealWebStatusTest, TransportJudgesTheReplyAtOnce)
{
    const auto& [kind, c] = GetParam();
    std::unique_ptr<RealWebServer> server;
    START_REAL_SERVER_OR_SKIP(server, kind);
    server->SetStatusMode(c.mode);
    if (c.cgiMissing)
        server->RemoveFile("get_status.cgi");
    const std::string url = cgi::CameraCgiUrl(Conn(*server, c.password), "get_status.cgi", false);

    CCgiOper oper;
    CgiParamMap map;
    int nRet = CGI_RET_UNSET;
    int length = 0;
    const auto start = std::chrono::steady_clock::now();
    oper.GetParamMap(url.c_str(), 5, map, nRet, length);
    // What the upgrade engine makes of it: a reply that arrived is judged on its values.
    if (nRet == CGI_RET_OK)
        nRet = cgi::ParamsVerdict(map);
    const auto took = std::chrono::steady_clock::now() - start;

    EXPECT_EQ(nRet, kind == RealServerKind::Lighttpd ? c.lighttpdCode : c.busyboxCode)
        << CgiResultName(nRet) << "\n" << oper.Sock().m_szRecvBuf;
    if (nRet != CGI_RET_NO_REPLY) {
        EXPECT_EQ(oper.Sock().HttpStatusText(), c.status);
    }
    if (c.versionKnown)
        EXPECT_EQ(map["sys_ver"], "1.2.3.4");
    else
        EXPECT_EQ(map.count("sys_ver"), 0u) << map["sys_ver"];
    // A complete reply, short or not, is judged when it ends, not after the time-out.
    EXPECT_LT(took, std::chrono::seconds(4));
    EXPECT_EQ(server->RequestLog().empty(), c.cgiMissing) << server->RequestLog();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RealWebStatusTest,
    testing::Combine(
        testing::Values(RealServerKind::Lighttpd, RealServerKind::Busybox),
        testing::Values(
            StatusCase{"Normal", StatusMode::Normal, "", false, CGI_RET_OK, CGI_RET_OK, true, "200 OK"},
            StatusCase{"Pieces", StatusMode::Pieces, "", false, CGI_RET_OK, CGI_RET_OK, true, "200 OK"},
            StatusCase{"WrongAccount", StatusMode::Normal, "wrong", false, CGI_RET_AUTH_FAILED, CGI_RET_AUTH_FAILED,
                       false, "200 OK"},
            StatusCase{"MissingCgi", StatusMode::Normal, "", true, CGI_RET_HTTP_STATUS, CGI_RET_HTTP_STATUS, false,
                       "404 Not Found"},
            StatusCase{"ErrorPageWithValues", StatusMode::Status500, "", false, CGI_RET_HTTP_STATUS,
                       CGI_RET_HTTP_STATUS, false, "500 Internal Server Error"},
            // lighttpd answers 500 for a script without output; busybox closes without a word.
            StatusCase{"ScriptFails", StatusMode::Fail, "", false, CGI_RET_HTTP_STATUS, CGI_RET_NO_REPLY, false,
                       "500 Internal Server Error"})),
    [](const auto& info) {
        return RealServerTestName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
    });

struct UploadCase {
    const char* name;
    const char* cgi;
    size_t size;
    const char* password;
    int code;
};

void PrintTo(const UploadCase& c, std::ostream* os)
{
    *os << c.name;
}

class RealWebUploadTest : public testing::TestWithParam<std::tuple<RealServerKind, UploadCase>> {};

TEST_P(RealWebUploadTest, FileArrivesByteForByte)
{
    const auto& [kind, c] = GetParam();
    std::unique_ptr<RealWebServer> server;
    START_REAL_SERVER_OR_SKIP(server, kind);
    TempFile file(c.size);
    const std::string url = cgi::CameraCgiUrl(Conn(*server, c.password), c.cgi + std::string(".cgi"), false);

    CCgiOper oper;
    int nRet = CGI_RET_UNSET;
    int length = 0;
    oper.UploadFile(url.c_str(), 20, file.Path().c_str(), nRet, length);
    EXPECT_EQ(nRet, c.code) << CgiResultName(nRet) << "\n" << server->RequestLog() << server->ServerLog();
    const std::vector<uint8_t> received = server->UploadedFile(c.cgi);
    EXPECT_EQ(received.size(), file.Bytes().size());
    EXPECT_TRUE(received == file.Bytes()) << "the file arrived changed";
    const bool restarted = c.code == CGI_RET_OK && std::string(c.cgi) == "upgrade_firmware";
    EXPECT_EQ(server->Restarts(), restarted ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RealWebUploadTest,
    testing::Combine(testing::Values(RealServerKind::Lighttpd, RealServerKind::Busybox),
                     testing::Values(UploadCase{"FewBytes", "upgrade_firmware", 10, "", CGI_RET_OK},
                                     UploadCase{"WebUi", "upgrade_htmls", 5000, "", CGI_RET_OK},
                                     UploadCase{"SixteenMiB", "upgrade_firmware", 16u << 20, "", CGI_RET_OK},
                                     UploadCase{"WrongAccount", "upgrade_firmware", 3000, "wrong",
                                                CGI_RET_AUTH_FAILED})),
    [](const auto& info) {
        return RealServerTestName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
    });

class RealWebCommandTest : public testing::TestWithParam<RealServerKind> {};

// The camera told to fetch its firmware answers, then comes back with the new version.
TEST_P(RealWebCommandTest, DownloadRequestIsAcceptedAndTheCameraComesBackNewer)
{
    std::unique_ptr<RealWebServer> server;
    START_REAL_SERVER_OR_SKIP(server, GetParam());
    server->SetNextVersion("1.2.3.5");
    const std::string url = cgi::CameraCgiUrl(
        Conn(*server), "auto_download_file.cgi?server=127.0.3.9&port=80&file=/fw/1.2.3.5.bin&type=0", true);
    CCgiOper oper;
    int nRet = CGI_RET_UNSET;
    int length = 0;
    EXPECT_TRUE(oper.ExecCmd(url.c_str(), 5, nRet, length)) << CgiResultName(nRet);
    EXPECT_NE(server->Downloads().find("server=127.0.3.9&port=80&file=/fw/1.2.3.5.bin&type=0"), std::string::npos)
        << server->Downloads();

    CgiParamMap map;
    const std::string status = cgi::CameraCgiUrl(Conn(*server), "get_status.cgi", false);
    oper.GetParamMap(status.c_str(), 5, map, nRet, length);
    EXPECT_EQ(nRet, CGI_RET_OK);
    EXPECT_EQ(map["sys_ver"], "1.2.3.5");
}

INSTANTIATE_TEST_SUITE_P(Servers, RealWebCommandTest,
                         testing::Values(RealServerKind::Lighttpd, RealServerKind::Busybox),
                         [](const auto& info) { return RealServerTestName(info.param); });

}  // namespace
