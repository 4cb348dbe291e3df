// SPDX-License-Identifier: GPL-3.0-or-later
// The HTTP transport and the CGI layer on real sockets against the simulated
// cameras: main paths, faults of the peer, aborts from another thread and the
// bytes of an upload.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include "cgi/cgi_oper.h"
#include "cgi/cgi_sock.h"
#include "web_sim.h"

namespace {

using camsim::HttpMisbehaviour;

const char* const kStatusUrl = "http://127.0.1.1/get_status.cgi?user=admin&pwd=&loginuse=admin&loginpas=";

// The reply a camera's status request must start with, built from the simulated camera's own
// version.
std::string StatusBodyOf(const camsim::SimCamera& camera)
{
    const std::string version(FieldText(camera.record.szVersion));
    return "var sys_ver='" + version + "';";
}

// A listener whose accept queue is full, so a further connection attempt is
// never answered; and a connected peer that never reads.
class SilentPeer {
public:
    // Binding to port 0 lets the kernel pick a free port, which getsockname then reads back.
    SilentPeer()
    {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(0x7F000063);  // 127.0.0.99
        bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        // A backlog of 0 keeps the accept queue as short as the kernel allows; FillQueue then
        // fills it.
        listen(m_listener, 0);
        socklen_t length = sizeof address;
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~SilentPeer()
    {
        // The queued filler connections are closed before the listener.
        for (int fd : m_fillers)
            close(fd);
        close(m_listener);
    }
    // Queues connections nobody accepts until the queue is full.
    void FillQueue()
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(0x7F000063);
        address.sin_port = htons(m_port);
        // The sockets are non-blocking, so the loop does not wait for each handshake; the results
        // of connect are not checked.
        for (int i = 0; i < 2; ++i) {
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
            m_fillers.push_back(fd);
        }
        // Gives the handshakes time to reach the queue before a test's own connection attempt.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::string Url(const char* path = "/x.cgi") const
    {
        return "http://127.0.0.99:" + std::to_string(m_port) + path;
    }

private:
    int m_listener = -1;
    uint16_t m_port = 0;
    std::vector<int> m_fillers;
};

TEST(CgiSockNetTest, GetKeepsBodyRawReplyAndContentLength)
{
    WebSim sim(WebCameras(1));
    ASSERT_TRUE(sim.Started());
    CCgiSock sock;
    // The second argument is the time-out the call waits with.
    ASSERT_TRUE(sock.SendCgiCmd(kStatusUrl, 2));
    EXPECT_EQ(sock.m_nRetVal, CGI_RET_OK);
    // rfind with position 0 finds a match only at the start, so this asserts that the reply begins
    // with the status body.
    EXPECT_EQ(sock.m_strReply.rfind(StatusBodyOf(sim.Camera(1)), 0), 0u) << sock.m_strReply;
    // The content length counts the body alone, which is what m_strReply holds.
    EXPECT_EQ(sock.m_nContentLen, static_cast<int>(sock.m_strReply.size()));
    // m_szRecvBuf keeps the raw reply, status line and headers included.
    EXPECT_EQ(std::string(sock.m_szRecvBuf).rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    // The socket is closed once the call returns.
    EXPECT_EQ(sock.SocketHandle(), -1);
}

TEST(CgiOperNetTest, GetParamsGivesOneValuePerNameAndSpotsWrongPassword)
{
    WebSim sim(WebCameras(1));
    ASSERT_TRUE(sim.Started());
    CCgiOper oper;
    CgiValueList values;
    int ret = -1;
    int length = 0;
    // One value comes back per requested name, in the order asked.
    ASSERT_TRUE(oper.GetParams(kStatusUrl, 2, {"sys_ver", "app_version", "params_md5", "oem_id"}, values, ret, length));
    EXPECT_EQ(ret, CGI_RET_OK);
    const std::string version(FieldText(sim.Camera(1).record.szVersion));
    // A name the reply lacks has no value, not a text that could pass for one.
    EXPECT_EQ(values, (CgiValueList{version, version, std::nullopt, "vistrel"}));

    values.clear();
    // With a wrong password GetParams fails with CGI_RET_AUTH_FAILED and adds no values.
    EXPECT_FALSE(oper.GetParams("http://127.0.1.1/get_status.cgi?user=admin&pwd=x&loginuse=admin&loginpas=x", 2,
                                {"sys_ver"}, values, ret, length));
    EXPECT_EQ(ret, CGI_RET_AUTH_FAILED);
    EXPECT_TRUE(values.empty());
}

// A misbehaviour of the simulated camera, whether the GET should succeed, and the code expected.
struct FaultCase {
    const char* name;
    HttpMisbehaviour fault;
    bool ok;
    int code;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.name;
}

class CgiSockFaultTest : public testing::TestWithParam<FaultCase> {};

TEST_P(CgiSockFaultTest, GetCopesWithFaultyCamera)
{
    const FaultCase& c = GetParam();
    auto cameras = WebCameras(1);
    cameras[0].httpMisbehave = c.fault;
    // 3000 is longer than the time-out of 1 used below, so the Slow case runs out of time.
    cameras[0].slowMs = 3000;
    WebSim sim(std::move(cameras));
    ASSERT_TRUE(sim.Started());
    CCgiSock sock;
    EXPECT_EQ(sock.SendCgiCmd(kStatusUrl, 1), c.ok);
    EXPECT_EQ(sock.m_nRetVal, c.code);
    if (c.ok) {
        // Whatever the fault, the reply starts with the status statement.
        EXPECT_EQ(sock.m_strReply.rfind(StatusBodyOf(sim.Camera(1)), 0), 0u) << sock.m_strReply;
    } else {
        // A cut reply must not be read as the reply.
        EXPECT_EQ(sock.m_strReply, "");
    }
    EXPECT_EQ(sock.SocketHandle(), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CgiSockFaultTest,
    testing::Values(FaultCase{"NoContentLengthStillSucceeds", HttpMisbehaviour::NoLength, true, CGI_RET_OK},
                    FaultCase{"BothSpellings", HttpMisbehaviour::BothLengths, true, CGI_RET_OK},
                    // A whole short reply once waited out the time-out and counted as none.
                    FaultCase{"ReplyOf150BytesIsReadAtOnce", HttpMisbehaviour::ShortReply, true, CGI_RET_OK},
                    // A cut reply once passed as the whole one, with a cut sys_ver.
                    FaultCase{"PeerClosingMidBodyFails", HttpMisbehaviour::CloseEarly, false, CGI_RET_RECV_FAILED},
                    FaultCase{"ResetMidBodyFails", HttpMisbehaviour::ResetEarly, false, CGI_RET_RECV_FAILED},
                    FaultCase{"PeerClosingWithoutReply", HttpMisbehaviour::Drop, false, CGI_RET_NO_REPLY},
                    FaultCase{"SlowerThanTimeout", HttpMisbehaviour::Slow, false, CGI_RET_NO_REPLY},
                    FaultCase{"BodyOverBufferKeepsItsWholeStatements", HttpMisbehaviour::BigBody, true, CGI_RET_OK}),
    [](const testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

// The BothLengths camera sends two Content-Length headers with different spellings.
TEST(CgiSockNetTest, LowerCaseContentLengthWinsOverTheOtherSpelling)
{
    auto cameras = WebCameras(1);
    cameras[0].httpMisbehave = HttpMisbehaviour::BothLengths;
    WebSim sim(std::move(cameras));
    ASSERT_TRUE(sim.Started());
    CCgiSock sock;
    ASSERT_TRUE(sock.SendCgiCmd(kStatusUrl, 2));
    // The value read is the lower-case header's, not 1.
    EXPECT_GT(sock.m_nContentLen, 1);
    EXPECT_EQ(sock.m_nContentLen, static_cast<int>(sock.m_strReply.size()));
    const std::string reply = sock.m_strReply;
    // With "Content-Length: 1" the download would never see its body complete.
    uint8_t body[1024] = {};
    EXPECT_TRUE(sock.SendCgiCmd_DownloadFile(kStatusUrl, 2, body, sizeof body));
    // The buffer starts zeroed, so the body read as a C string must equal the reply SendCgiCmd
    // gave.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(body)), reply);
}

TEST(CgiOperNetTest, BigReplyStillGivesItsFirstParameters)
{
    auto cameras = WebCameras(1);
    cameras[0].httpMisbehave = HttpMisbehaviour::BigBody;
    WebSim sim(std::move(cameras));
    ASSERT_TRUE(sim.Started());
    CCgiOper oper;
    CgiValueList values;
    int ret = -1;
    int length = 0;
    ASSERT_TRUE(oper.GetParams(kStatusUrl, 2, {"sys_ver"}, values, ret, length));
    EXPECT_EQ(values[0], std::string(FieldText(sim.Camera(1).record.szVersion)));
    // Only whole statements are kept: the buffer's last one, cut, is not read.
    const std::string_view raw(oper.Sock().m_szRecvBuf);
    EXPECT_TRUE(raw.ends_with(";") || raw.ends_with("\n")) << raw.substr(raw.size() - 40);
}

TEST(CgiSockNetTest, FailuresBeforeAnyReply)
{
    WebSim sim(WebCameras(1));
    ASSERT_TRUE(sim.Started());
    CCgiSock sock;
    // A URL without a path, or with a scheme other than http, is refused before any connection.
    EXPECT_FALSE(sock.SendCgiCmd("http://127.0.1.1", 1));
    EXPECT_EQ(sock.m_nRetVal, CGI_RET_BAD_URL);
    EXPECT_FALSE(sock.SendCgiCmd("ftp://127.0.1.1/get_status.cgi", 1));
    EXPECT_EQ(sock.m_nRetVal, CGI_RET_BAD_URL);
    // Nothing listens on camera 2's address.
    EXPECT_FALSE(sock.SendCgiCmd("http://127.0.1.2/get_status.cgi", 1));
    EXPECT_EQ(sock.m_nRetVal, CGI_RET_CONNECT_FAILED);
    // A name that does not resolve ends with CGI_RET_CONNECTING.
    EXPECT_FALSE(sock.SendCgiCmd("http://nohost.invalid/x", 1));
    EXPECT_EQ(sock.m_nRetVal, CGI_RET_CONNECTING);
    // A path of 3000 characters is refused as too long.
    const std::string tooLong = "http://127.0.1.1/" + std::string(3000, 'a');
    EXPECT_FALSE(sock.SendCgiCmd(tooLong.c_str(), 1));
    EXPECT_EQ(sock.m_nRetVal, CGI_RET_TOO_LONG);
    // None of these attempts reached camera 1's status page.
    EXPECT_EQ(sim.Camera(1).statusRequests, 0u);
}

// A path with a line end once sent header lines of its own making, and one with
// a blank a broken request line.
TEST(CgiSockNetTest, PathsThatWouldBreakTheRequestLineAreRefused)
{
    WebSim sim(WebCameras(1));
    ASSERT_TRUE(sim.Started());
    TempFile file(100);
    CCgiSock sock;
    uint8_t buffer[512];
    // The four URLs carry CRLF, a bare LF, a blank, and a bare CR, each of which would break the
    // request line.
    for (const char* url : {"http://127.0.1.1/get_status.cgi?user=admin\r\nX-Injected: 1",
                            "http://127.0.1.1/get_status.cgi?user=admin\nX-Injected: 1",
                            "http://127.0.1.1/get_status.cgi?user=admin&pwd= HTTP/1.0", "http://127.0.1.1/a\rb"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(url)));
        EXPECT_FALSE(sock.SendCgiCmd(url, 1));
        EXPECT_EQ(sock.m_nRetVal, CGI_RET_BAD_URL);
        EXPECT_FALSE(sock.SendCgiCmd_DownloadFile(url, 1, buffer, sizeof buffer));
        EXPECT_EQ(sock.m_nRetVal, CGI_RET_BAD_URL);
        EXPECT_FALSE(sock.SendCgiCmd_UpgradeFile(url, 1, file.Path().c_str()));
        EXPECT_EQ(sock.m_nRetVal, CGI_RET_BAD_URL);
    }
    // All three kinds of call refuse these URLs before the simulator sees any connection.
    EXPECT_EQ(sim.Sim().WebConnections(), 0u);
}

TEST(CgiSockNetTest, SilentHostFailsToConnect)
{
    SilentPeer peer;
    // With the queue full the connect gets no answer, so it ends with CGI_RET_CONNECT_FAILED.
    peer.FillQueue();
    CCgiSock sock;
    EXPECT_FALSE(sock.SendCgiCmd(peer.Url().c_str(), 1));
    EXPECT_EQ(sock.m_nRetVal, CGI_RET_CONNECT_FAILED);
}

TEST(CgiSockNetTest, AbortBeforeTheCallTouchesNoNetwork)
{
    WebSim sim(WebCameras(1));
    ASSERT_TRUE(sim.Started());
    CCgiSock sock;
    // Aborting before the call makes it fail at once with CGI_RET_CONNECTING.
    sock.Abort();
    EXPECT_FALSE(sock.SendCgiCmd(kStatusUrl, 1));
    EXPECT_EQ(sock.m_nRetVal, CGI_RET_CONNECTING);
    // Not even a connection reached the camera.
    EXPECT_EQ(sim.Sim().WebConnections(), 0u);
    EXPECT_EQ(sim.Camera(1).statusRequests, 0u);
    // After ClearAbort the same object reaches the camera again.
    sock.ClearAbort();
    EXPECT_TRUE(sock.SendCgiCmd(kStatusUrl, 2));
}

// The calls use time-outs far longer than the test's limit in CTest: only the
// abort can end them in time.
constexpr int kLongTimeout = 600;

// Runs the call on another thread, waits 150 ms so that it is blocked, and aborts from this
// thread. result.get() then waits for the call and returns the code it left. The socket must be
// closed afterwards.
template <typename Call>
int AbortAfterStart(CCgiSock& sock, Call call)
{
    auto result = std::async(std::launch::async, [&] {
        call();
        return sock.m_nRetVal;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    sock.Abort();
    const int code = result.get();
    EXPECT_EQ(sock.SocketHandle(), -1);
    return code;
}

TEST(CgiSockAbortTest, AbortEndsConnect)
{
    SilentPeer peer;
    peer.FillQueue();
    CCgiSock sock;
    const std::string url = peer.Url();
    EXPECT_EQ(AbortAfterStart(sock, [&] { EXPECT_FALSE(sock.SendCgiCmd(url.c_str(), kLongTimeout)); }),
              CGI_RET_CONNECT_FAILED);
}

TEST(CgiSockAbortTest, AbortEndsWaitForReply)
{
    auto cameras = WebCameras(1);
    cameras[0].httpMisbehave = HttpMisbehaviour::Slow;
    // The reply is held back far beyond the test's duration, so only the abort can end the wait.
    cameras[0].slowMs = 1000000;
    WebSim sim(std::move(cameras));
    ASSERT_TRUE(sim.Started());
    CCgiSock sock;
    EXPECT_EQ(AbortAfterStart(sock, [&] { EXPECT_FALSE(sock.SendCgiCmd(kStatusUrl, kLongTimeout)); }),
              CGI_RET_NO_REPLY);
}

// Once the first chunk had arrived, an abort used to end the call in success.
TEST(CgiSockAbortTest, AbortDuringTheReplyFails)
{
    auto cameras = WebCameras(1);
    // StallEarly sends part of the reply and then stalls, so the abort arrives mid-reply.
    cameras[0].httpMisbehave = HttpMisbehaviour::StallEarly;
    cameras[0].slowMs = 1000000;
    WebSim sim(std::move(cameras));
    ASSERT_TRUE(sim.Started());
    CCgiSock sock;
    const int code = AbortAfterStart(sock, [&] { EXPECT_FALSE(sock.SendCgiCmd(kStatusUrl, kLongTimeout)); });
    // Either code is accepted because the abort may be seen while reading or after the send; the
    // partial reply must be dropped in both cases.
    EXPECT_TRUE(code == CGI_RET_RECV_FAILED || code == CGI_RET_SENT) << code;
    EXPECT_EQ(sock.m_strReply, "");
}

TEST(CgiSockAbortTest, AbortEndsUploadBlockedOnAPeerThatDoesNotRead)
{
    SilentPeer peer;  // accepts into its queue and never reads
    // 64 MiB is more than the socket buffers hold, so the send blocks on a peer that never reads.
    TempFile file(64 << 20);
    CCgiSock sock;
    const std::string url = peer.Url("/upgrade_firmware.cgi");
    const int code = AbortAfterStart(
        sock, [&] { EXPECT_FALSE(sock.SendCgiCmd_UpgradeFile(url.c_str(), kLongTimeout, file.Path().c_str())); });
    // Either the blocked send failed, or the loop saw the flag and the reply wait did.
    EXPECT_TRUE(code == CGI_RET_SEND_FAILED || code == CGI_RET_NO_REPLY) << code;
}

// Watches the pieces the upload sends.
class RecordingSock : public CCgiSock {
public:
    std::vector<std::string> pieces;

protected:
    // Records each piece and forwards it to the base class, so the upload still goes out.
    bool SendBytes(const char* data, size_t size) override
    {
        pieces.emplace_back(data, size);
        return CCgiSock::SendBytes(data, size);
    }
};

TEST(CgiSockNetTest, UploadSendsHeaderPartFilePiecesAndClosingLine)
{
    WebSim sim(WebCameras(1));
    ASSERT_TRUE(sim.Started());
    TempFile file(5000);
    RecordingSock sock;
    const std::string url = "http://127.0.1.1/upgrade_firmware.cgi?user=admin&pwd=&loginuse=admin&loginpas=";
    ASSERT_TRUE(sock.SendCgiCmd_UpgradeFile(url.c_str(), 2, file.Path().c_str()));
    EXPECT_EQ(sock.m_nRetVal, CGI_RET_OK);
    EXPECT_EQ(cgi::UploadVerdict(sock.m_strReply), CGI_RET_OK) << sock.m_strReply;

    // Six pieces: the request head, the part header, three file chunks (2048 + 2048 + 904 = 5000
    // bytes) and the closing line.
    ASSERT_EQ(sock.pieces.size(), 6u);
    const std::string& head = sock.pieces[0];
    const std::string& part = sock.pieces[1];
    const std::string& closing = sock.pieces[5];
    EXPECT_EQ(sock.pieces[2].size(), 2048u);
    EXPECT_EQ(sock.pieces[3].size(), 2048u);
    EXPECT_EQ(sock.pieces[4].size(), 904u);

    // The boundary is the local time run together: 14 digits and the milliseconds.
    const size_t b = part.find("\r\n");
    ASSERT_EQ(part.rfind("----------", 0), 0u);
    // Skips the ten dashes that open the part line.
    const std::string boundary = part.substr(10, b - 10);
    ASSERT_GE(boundary.size(), 15u);
    EXPECT_EQ(boundary.find_first_not_of("0123456789"), std::string::npos);
    // The filename is the path exactly as passed.
    EXPECT_EQ(part, "----------" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
                        file.Path() +
                        "\"\r\nContent-Type: application/x-zip-compressed\r\nContent-Transfer-Encoding: binary\r\n\r\n");
    EXPECT_EQ(closing, "\r\n----------" + boundary + "--\r\n");
    // Content-Length covers the part header, the file and the closing line, but not the request
    // head.
    const size_t contentLength = part.size() + closing.size() + 5000;
    // The head's boundary parameter has eight dashes and the body lines ten, because multipart
    // body delimiters prefix the boundary with "--".
    EXPECT_EQ(head, "POST /upgrade_firmware.cgi?user=admin&pwd=&loginuse=admin&loginpas= HTTP/1.0\r\n"
                    "Connection: keep-alive\r\nContent-Type: multipart/form-data; boundary=--------" +
                        boundary + "\r\nContent-Length: " + std::to_string(contentLength) +
                        "\r\nHost: 127.0.1.1:80\r\nContent-Md5: \r\n"
                        "Accept: image/gif, image/jpeg, image/pjpeg, image/pjpeg, application/x-shockwave-flash, */*\r\n"
                        "Accept-Encoding: gzip,deflate\r\nUser-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n\r\n");

    const camsim::SimCamera camera = sim.Camera(1);
    // The simulator saw exactly one upload, well formed, whose file starts with the bytes sent and
    // whose head matches the first piece.
    ASSERT_EQ(camera.uploads.size(), 1u);
    EXPECT_TRUE(camera.uploads[0].wellFormed);
    EXPECT_EQ(camera.uploads[0].cgi, "upgrade_firmware.cgi");
    EXPECT_EQ(camera.uploads[0].fileStart, file.Bytes());
    EXPECT_EQ(camera.uploads[0].head, head);
}

TEST(CgiOperNetTest, UploadVerdicts)
{
    WebSim sim(WebCameras(1));
    ASSERT_TRUE(sim.Started());
    TempFile file(3000);
    CCgiOper oper;
    int ret = -1;
    int length = 0;
    EXPECT_FALSE(oper.UploadFile("http://127.0.1.1/upgrade_htmls.cgi?user=admin&pwd=bad&loginuse=admin&loginpas=bad",
                                 2, file.Path().c_str(), ret, length));
    EXPECT_EQ(ret, CGI_RET_AUTH_FAILED);
    const std::string url = "http://127.0.1.1/upgrade_htmls.cgi?user=admin&pwd=&loginuse=admin&loginpas=";
    // A missing file and a directory both fail with CGI_RET_FILE_OPEN_FAILED.
    EXPECT_FALSE(oper.UploadFile(url.c_str(), 2, (file.Path() + ".missing").c_str(), ret, length));
    EXPECT_EQ(ret, CGI_RET_FILE_OPEN_FAILED);
    EXPECT_FALSE(oper.UploadFile(url.c_str(), 2, "/tmp", ret, length));
    EXPECT_EQ(ret, CGI_RET_FILE_OPEN_FAILED);
    EXPECT_TRUE(oper.UploadFile(url.c_str(), 2, file.Path().c_str(), ret, length));
    EXPECT_EQ(ret, CGI_RET_OK);
}

TEST(CgiOperNetTest, ExecCmdVerdicts)
{
    WebSim sim(WebCameras(1));
    ASSERT_TRUE(sim.Started());
    CCgiOper oper;
    int ret = -1;
    int length = 0;
    EXPECT_FALSE(oper.ExecCmd("http://127.0.1.1/auto_download_file.cgi?server=s&file=f&user=admin&pwd=x", 2, ret,
                              length));
    EXPECT_EQ(ret, CGI_RET_AUTH_FAILED);
    // The web server's "not found" page is no verdict of the camera's.
    EXPECT_FALSE(oper.ExecCmd("http://127.0.1.1/nothing.cgi", 2, ret, length));
    // A non-camera HTTP status is reported as CGI_RET_HTTP_STATUS, with the status text kept.
    EXPECT_EQ(ret, CGI_RET_HTTP_STATUS);
    EXPECT_EQ(oper.Sock().HttpStatusText().substr(0, 3), "404");
    EXPECT_TRUE(oper.ExecCmd("http://127.0.1.1/auto_download_file.cgi?server=s&port=80&file=f&type=0"
                             "&user=admin&pwd=&loginuse=admin&loginpas=",
                             2, ret, length));
    EXPECT_EQ(ret, CGI_RET_OK);
}

TEST(CgiSockNetTest, DownloadIsBoundedByTheCallersBuffer)
{
    camsim::FirmwareServerOptions firmware;
    // The big document is 600 bytes, more than the 511 the call is allowed.
    firmware.documents["big"] = std::string(600, 'x');
    firmware.documents["small"] = "{\"name\":\"2\",\"download_server\":\"s\"}";
    WebSim sim(WebCameras(1), nullptr, firmware);
    ASSERT_TRUE(sim.Started());
    CCgiSock sock;
    // 513 bytes filled with 0xA5 act as sentinels past the 511 bytes offered.
    uint8_t buffer[513];
    std::memset(buffer, 0xA5, sizeof buffer);
    // The body once went into the buffer whatever its length.
    EXPECT_FALSE(sock.SendCgiCmd_DownloadFile((sim.FirmwareBase() + "firmware/big/cn").c_str(), 2, buffer, 511));
    EXPECT_EQ(sock.m_nRetVal, CGI_RET_BODY_TOO_LARGE);
    // The content length is still read from the header even when the body is refused.
    EXPECT_EQ(sock.m_nContentLen, 600);
    // The bytes past the offered size stay untouched.
    EXPECT_EQ(buffer[511], 0xA5);
    EXPECT_EQ(buffer[512], 0xA5);

    std::memset(buffer, 0, sizeof buffer);
    ASSERT_TRUE(sock.SendCgiCmd_DownloadFile((sim.FirmwareBase() + "firmware/small/cn").c_str(), 2, buffer, 511));
    EXPECT_EQ(sock.m_nRetVal, CGI_RET_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer)), firmware.documents["small"]);
}

TEST(CgiSockNetTest, DownloadFromPeerClosingEarlyFails)
{
    auto cameras = WebCameras(1);
    cameras[0].httpMisbehave = HttpMisbehaviour::CloseEarly;
    WebSim sim(std::move(cameras));
    ASSERT_TRUE(sim.Started());
    CCgiSock sock;
    uint8_t buffer[4096] = {};
    // A download cut short by the peer fails just as a GET does.
    EXPECT_FALSE(sock.SendCgiCmd_DownloadFile(kStatusUrl, 2, buffer, sizeof buffer));
    EXPECT_EQ(sock.m_nRetVal, CGI_RET_RECV_FAILED);
}

}  // namespace
