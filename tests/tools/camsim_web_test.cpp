// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated web servers without sockets: request heads, the faulty reply
// shapes and those of real servers, the multipart check, the new camera
// settings, forced statuses and version raising.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "camera_setting.h"
#include "camera_web.h"
#include "common/manual_clock.h"
#include "http_request.h"
#include "multipart_reader.h"
#include "web_reply.h"

namespace camsim {
namespace {

// Query values are percent-decoded: %20 becomes a space, %26 an ampersand and %23 a hash. The path
// loses its slash and query, and headers are looked up by their lower-case name.
TEST(CamsimWebRequest, DecodesQueryValuesAndLowerCasesHeaderNames)
{
    HttpRequest request;
    ASSERT_TRUE(ParseHttpRequest("GET /get_status.cgi?user=my%20user&pwd=a%26b%23c HTTP/1.1\r\n"
                                 "Content-Length: 12\r\n\r\n",
                                 &request));
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, "get_status.cgi");
    EXPECT_EQ(request.Query("user"), "my user");
    EXPECT_EQ(request.Query("pwd"), "a&b#c");
    EXPECT_EQ(request.Header("content-length"), "12");
    // A blank in an unescaped password splits the request line.
    EXPECT_FALSE(ParseHttpRequest("GET /get_status.cgi?pwd=a b HTTP/1.1\r\n\r\n", &request));
}

TEST(CamsimWebReply, FaultsShapeTheBytes)
{
    const WebAnswer answer{200, "var result=\"ok\";\r\n"};
    // sendBytes is how much of bytes actually goes out; a normal reply sends all of it.
    const WireReply normal = BuildWireReply(answer, HttpMisbehaviour::None);
    EXPECT_GT(normal.bytes.size() - answer.body.size(), 164u);  // the client waits for more than 164 bytes
    EXPECT_EQ(normal.sendBytes, normal.bytes.size());
    EXPECT_EQ(BuildWireReply(answer, HttpMisbehaviour::ShortReply).bytes.size(), SHORT_HTTP_REPLY_SIZE);
    const std::string both = BuildWireReply(answer, HttpMisbehaviour::BothLengths).bytes;
    // BothLengths writes two length headers differing in case, one of them claiming a single byte.
    EXPECT_NE(both.find("Content-Length: 1\r\n"), std::string::npos);
    EXPECT_NE(both.find("Content-length: " + std::to_string(answer.body.size()) + "\r\n"), std::string::npos);
    EXPECT_EQ(BuildWireReply(answer, HttpMisbehaviour::NoLength).bytes.find("Content-Length"), std::string::npos);
    for (const HttpMisbehaviour cut :
         {HttpMisbehaviour::CloseEarly, HttpMisbehaviour::ResetEarly, HttpMisbehaviour::StallEarly}) {
        const WireReply reply = BuildWireReply(answer, cut);
        // Each cut shape stops past the head but before the end of the body. Only ResetEarly asks
        // for a reset, and only StallEarly for a stall.
        EXPECT_LT(reply.sendBytes, normal.bytes.size());
        EXPECT_GT(reply.sendBytes, normal.bytes.size() - answer.body.size());
        EXPECT_EQ(reply.reset, cut == HttpMisbehaviour::ResetEarly);
        EXPECT_EQ(reply.stall, cut == HttpMisbehaviour::StallEarly);
    }
    // Drop builds a reply but sends none of it.
    EXPECT_EQ(BuildWireReply(answer, HttpMisbehaviour::Drop).sendBytes, 0u);
}

struct MultipartCase {
    const char* name;
    std::string contentType;
    std::string body;
    bool wellFormed;
    // File bytes the reader counted between the part head and the closing boundary.
    uint64_t fileSize;
};

void PrintTo(const MultipartCase& c, std::ostream* os)
{
    *os << c.name;
}

// The boundary line is two dashes plus the boundary named in the content type, so "--------B1"
// becomes "----------B1". The closing line adds two more dashes after it.
const std::string kPart = "----------B1\r\nContent-Disposition: form-data; name=\"file\"; filename=\"/x/fw.bin\"\r\n"
                          "Content-Type: application/x-zip-compressed\r\nContent-Transfer-Encoding: binary\r\n\r\n";
const std::string kClosing = "\r\n----------B1--\r\n";

class CamsimMultipart : public testing::TestWithParam<MultipartCase> {};

TEST_P(CamsimMultipart, ChecksTheBodyFedInSmallPieces)
{
    const MultipartCase& c = GetParam();
    MultipartReader reader(c.contentType, c.body.size());
    // Seven-byte feeds make boundaries and part headers straddle calls; a 100-byte body arrives as
    // 14 pieces of 7 and one of 2.
    for (size_t i = 0; i < c.body.size(); i += 7)
        reader.Feed(reinterpret_cast<const uint8_t*>(c.body.data()) + i, std::min<size_t>(7, c.body.size() - i));
    const UploadRecord record = reader.Finish();
    EXPECT_EQ(record.wellFormed, c.wellFormed);
    EXPECT_EQ(record.fileSize, c.fileSize);
    if (c.wellFormed) {
        EXPECT_EQ(record.filename, "/x/fw.bin");
        EXPECT_EQ(std::string(record.fileStart.begin(), record.fileStart.end()), "FIRMWARE");
    }
}

// A content-type boundary the body does not use, or a non-multipart type, gives nothing well
// formed and no file bytes. A closing line without the final dashes is not well formed, and the
// reader reports 6 file bytes rather than 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, CamsimMultipart,
    testing::Values(
        MultipartCase{"WellFormed", "multipart/form-data; boundary=--------B1", kPart + "FIRMWARE" + kClosing, true, 8},
        MultipartCase{"OtherBoundary", "multipart/form-data; boundary=--------B2", kPart + "FIRMWARE" + kClosing, false,
                      0},
        MultipartCase{"WrongClosing", "multipart/form-data; boundary=--------B1",
                      kPart + "FIRMWARE" + "\r\n----------B1\r\n", false, 6},
        MultipartCase{"NotMultipart", "application/octet-stream", kPart + "FIRMWARE" + kClosing, false, 0}),
    [](const testing::TestParamInfo<MultipartCase>& info) { return info.param.name; });

TEST(CamsimWebSetting, RestartHttpFaultNewVersionAndNewAddress)
{
    SimCamera camera = DefaultCamera(1);
    std::string why;
    // "never" maps to RESTART_NEVER, and a number is taken as milliseconds.
    EXPECT_TRUE(ApplyCameraSetting(camera, "restart", "never", &why));
    EXPECT_EQ(camera.restartMs, RESTART_NEVER);
    EXPECT_TRUE(ApplyCameraSetting(camera, "restart", "2500", &why));
    EXPECT_EQ(camera.restartMs, 2500u);
    EXPECT_TRUE(ApplyCameraSetting(camera, "http", "both-lengths", &why));
    EXPECT_EQ(camera.httpMisbehave, HttpMisbehaviour::BothLengths);
    // An unknown shape is refused, and why lists accepted names such as "short".
    EXPECT_FALSE(ApplyCameraSetting(camera, "http", "sometimes", &why));
    EXPECT_NE(why.find("short"), std::string::npos);
    EXPECT_TRUE(ApplyCameraSetting(camera, "newversion", "9.9.9.9", &why));
    EXPECT_EQ(camera.newVersion, "9.9.9.9");
    // Forty characters is too long for a version.
    EXPECT_FALSE(ApplyCameraSetting(camera, "newversion", std::string(40, '9'), &why));
    EXPECT_TRUE(ApplyCameraSetting(camera, "newip", "127.0.1.50", &why));
    EXPECT_EQ(camera.newIp, "127.0.1.50");
    // The web server must be able to listen there.
    EXPECT_FALSE(ApplyCameraSetting(camera, "newip", "camera.local", &why));
    EXPECT_FALSE(ApplyCameraSetting(camera, "newip", "", &why));
    EXPECT_EQ(camera.newIp, "127.0.1.50");
}

TEST(CamsimWebSetting, NextVersionRaisesTheLastNumber)
{
    // Only the last dot-separated number grows, with no carry: 1.9 becomes 1.10. Text with no
    // number gets ".1" appended.
    EXPECT_EQ(NextVersion("48.53.210.12"), "48.53.210.13");
    EXPECT_EQ(NextVersion("1.9"), "1.10");
    EXPECT_EQ(NextVersion("beta"), "beta.1");
}

// The head of a wire reply (through the blank line) and what follows it.
std::pair<std::string, std::string> SplitHead(const std::string& bytes)
{
    // Without a blank line the whole input counts as head and the rest is empty.
    const size_t end = bytes.find("\r\n\r\n");
    if (end == std::string::npos)
        return {bytes, ""};
    return {bytes.substr(0, end + 4), bytes.substr(end + 4)};
}

// The body of a chunked message; "!" when the framing is broken.
std::string Dechunk(std::string rest)
{
    std::string body;
    for (;;) {
        const size_t line = rest.find("\r\n");
        if (line == std::string::npos)
            return "!";
        // Each chunk starts with its size in hex; stoul throws if the line is not hex.
        const size_t size = std::stoul(rest.substr(0, line), nullptr, 16);
        // The zero chunk must be followed by exactly one final CRLF, so trailers or extra bytes
        // count as broken. For example, "3\r\nabc\r\n0\r\n\r\n" gives "abc".
        if (size == 0)
            return rest.substr(line) == "\r\n\r\n" ? body : "!";
        // The chunk's data and its closing CRLF must both be present.
        if (rest.size() < line + 2 + size + 2 || rest.compare(line + 2 + size, 2, "\r\n") != 0)
            return "!";
        body += rest.substr(line + 2, size);
        rest = rest.substr(line + 2 + size + 2);
    }
}

struct ShapeCase {
    const char* name;
    HttpMisbehaviour shape;
    bool hasLength;
    bool chunked;
    // A minimum of 0 allows a reply written in one piece, with pieces left empty.
    size_t minPieces;  // writes with pauses between them
};

void PrintTo(const ShapeCase& c, std::ostream* os)
{
    *os << c.name;
}

class CamsimRealServerShape : public testing::TestWithParam<ShapeCase> {};

TEST_P(CamsimRealServerShape, BodyArrivesWholeInTheServersFraming)
{
    const ShapeCase& c = GetParam();
    const WebAnswer answer{200, "var sys_ver='1.2.3.4';\r\nvar alias='Camera 1';\r\nvar mac='02:56:53:00:00:01';\r\n"};
    const WireReply reply = BuildWireReply(answer, c.shape);
    // Real-server shapes always send the whole reply; they differ only in framing and pacing.
    EXPECT_EQ(reply.sendBytes, reply.bytes.size());
    const auto [head, rest] = SplitHead(reply.bytes);
    EXPECT_EQ(head.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << head;
    EXPECT_EQ(head.find("Content-Length: ") != std::string::npos, c.hasLength) << head;
    EXPECT_EQ(head.find("Transfer-Encoding: chunked\r\n") != std::string::npos, c.chunked) << head;
    EXPECT_EQ(c.chunked ? Dechunk(rest) : rest, answer.body);
    EXPECT_GE(reply.pieces.size(), c.minPieces);
    // When the reply is split, the pieces are non-empty and add up to the full reply.
    if (!reply.pieces.empty()) {
        size_t total = 0;
        for (size_t piece : reply.pieces) {
            EXPECT_GT(piece, 0u);
            total += piece;
        }
        EXPECT_EQ(total, reply.bytes.size());
        // The head leaves alone, so a reader must wait for the body.
        EXPECT_EQ(reply.pieces.front(), head.size());
    }
}

// Pieces and Chunked write in at least four pieces. Only Compact keeps a Content-Length. NoLength
// has neither a length nor chunking, so its body simply follows the head.
INSTANTIATE_TEST_SUITE_P(
    Cases, CamsimRealServerShape,
    testing::Values(ShapeCase{"Pieces", HttpMisbehaviour::Pieces, false, false, 4},
                    ShapeCase{"Chunked", HttpMisbehaviour::Chunked, false, true, 4},
                    ShapeCase{"Compact", HttpMisbehaviour::Compact, true, false, 0},
                    ShapeCase{"NoLength", HttpMisbehaviour::NoLength, false, false, 0}),
    [](const testing::TestParamInfo<ShapeCase>& info) { return info.param.name; });

TEST(CamsimWebReply, ChunkedEmptyBodyIsTheLastChunkAlone)
{
    const WireReply reply = BuildWireReply(WebAnswer{200, ""}, HttpMisbehaviour::Chunked);
    // An empty body yields only the zero-size chunk and the final CRLF.
    EXPECT_EQ(Dechunk(SplitHead(reply.bytes).second), "");
}

TEST(CamsimWebReply, ErrorStatusLineAndPageWithValues)
{
    // 599 has no standard reason, so StatusText falls back to "599 Error".
    for (const int status : {401, 404, 500, 503, 599}) {
        SCOPED_TRACE(status);
        const WireReply reply = BuildWireReply(WebAnswer{status, ErrorPage(status)}, HttpMisbehaviour::None);
        EXPECT_EQ(reply.bytes.rfind("HTTP/1.1 " + StatusText(status) + "\r\n", 0), 0u) << reply.bytes;
        // Only the status tells this page from a camera's answer.
        const std::string body = SplitHead(reply.bytes).second;
        EXPECT_NE(body.find("http-equiv=\""), std::string::npos);
        EXPECT_NE(body.find("sys_ver='"), std::string::npos);
        EXPECT_NE(body.find("result=\"ok\""), std::string::npos);
    }
    EXPECT_EQ(StatusText(404), "404 Not Found");
    EXPECT_EQ(StatusText(500), "500 Internal Server Error");
    EXPECT_EQ(StatusText(599), "599 Error");
}

struct SettingCase {
    const char* key;
    const char* value;
    bool accepted;
};

class CamsimHttpSetting : public testing::TestWithParam<SettingCase> {};

TEST_P(CamsimHttpSetting, AcceptsOrNamesTheRule)
{
    const SettingCase& c = GetParam();
    SimCamera camera = DefaultCamera(1);
    std::string why;
    EXPECT_EQ(ApplyCameraSetting(camera, c.key, c.value, &why), c.accepted) << why;
    if (!c.accepted) {
        EXPECT_NE(why.find(c.key), std::string::npos) << why;
    }
}

// httpstatus accepts 0 and error codes below 600 but refuses 200, 600, an empty value and
// non-digits. sysver takes "no", not "maybe". Each refusal's reason names the key.
INSTANTIATE_TEST_SUITE_P(Cases, CamsimHttpSetting,
                         testing::Values(SettingCase{"httpstatus", "404", true}, SettingCase{"httpstatus", "500", true},
                                         SettingCase{"httpstatus", "0", true}, SettingCase{"httpstatus", "200", false},
                                         SettingCase{"httpstatus", "600", false},
                                         SettingCase{"httpstatus", "", false},
                                         SettingCase{"httpstatus", "40x", false}, SettingCase{"sysver", "no", true},
                                         SettingCase{"sysver", "maybe", false}, SettingCase{"http", "pieces", true},
                                         SettingCase{"http", "chunked", true}, SettingCase{"http", "compact", true}));

TEST(CamsimWebSetting, HttpStatusSysverAndShapesReachTheCamera)
{
    SimCamera camera = DefaultCamera(1);
    std::string why;
    // By default a camera reports its version and httpStatus is 0, so no status is forced.
    EXPECT_TRUE(camera.reportsVersion);
    EXPECT_EQ(camera.httpStatus, 0);
    ASSERT_TRUE(ApplyCameraSetting(camera, "httpstatus", "503", &why));
    ASSERT_TRUE(ApplyCameraSetting(camera, "sysver", "no", &why));
    ASSERT_TRUE(ApplyCameraSetting(camera, "http", "chunked", &why));
    EXPECT_EQ(camera.httpStatus, 503);
    EXPECT_FALSE(camera.reportsVersion);
    EXPECT_EQ(camera.httpMisbehave, HttpMisbehaviour::Chunked);
}

// The CGIs' answers, without sockets, for a camera with the given changes.
class CamsimCameraWeb : public testing::Test {
protected:
    // Each call builds a fresh one-camera list and replaces m_cameras. The state of that call's
    // camera stays readable afterwards through m_cameras->Get(0).
    template <typename Fn>
    WebAnswer Get(const std::string& target, Fn change)
    {
        SimCamera camera = DefaultCamera(1);
        change(camera);
        m_cameras = std::make_unique<CameraList>(std::vector<SimCamera>{camera});
        CameraWeb web(*m_cameras, m_clock);
        HttpRequest request;
        EXPECT_TRUE(ParseHttpRequest("GET /" + target + " HTTP/1.1\r\n\r\n", &request));
        return web.HandleGet(0, request);
    }

    // A status query with the admin account and empty passwords.
    const std::string kStatus = "get_status.cgi?user=admin&pwd=&loginuse=admin&loginpas=";
    ManualClock m_clock;
    std::unique_ptr<CameraList> m_cameras;
};

TEST_F(CamsimCameraWeb, ForcedStatusAnswersEveryCgiWithoutActing)
{
    for (const std::string& target : {kStatus, std::string("auto_download_file.cgi?server=s&file=f&user=admin&pwd=&"
                                                          "loginuse=admin&loginpas=")}) {
        // A forced 500 answers each CGI with ErrorPage(500) and triggers no restart and no
        // download.
        const WebAnswer answer = Get(target, [](SimCamera& camera) { camera.httpStatus = 500; });
        EXPECT_EQ(answer.status, 500);
        EXPECT_EQ(answer.body, ErrorPage(500));
        const SimCamera after = m_cameras->Get(0);
        EXPECT_EQ(after.restarts, 0u);
        EXPECT_TRUE(after.downloads.empty());
    }
    // The forced 500 left statusRequests at 0. The camera built by the next call, forced to 404,
    // counts its status request.
    EXPECT_EQ(m_cameras->Get(0).statusRequests, 0u);
    Get(kStatus, [](SimCamera& camera) { camera.httpStatus = 404; });
    EXPECT_EQ(m_cameras->Get(0).statusRequests, 1u);
}

TEST_F(CamsimCameraWeb, StatusWithoutVersionAndCompactStatus)
{
    const std::string version(FieldText(DefaultCamera(1).record.szVersion));
    WebAnswer answer = Get(kStatus, [](SimCamera& camera) { camera.reportsVersion = false; });
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body.find("sys_ver"), std::string::npos) << answer.body;
    EXPECT_NE(answer.body.find("var alias='Camera 1';"), std::string::npos) << answer.body;

    answer = Get(kStatus, [](SimCamera& camera) { camera.httpMisbehave = HttpMisbehaviour::Compact; });
    // Compact reduces the status body to the single sys_ver line.
    EXPECT_EQ(answer.body, "var sys_ver='" + version + "';\r\n");
    // Status line, length and body stay well under the 164 bytes old clients waited for.
    EXPECT_LT(BuildWireReply(answer, HttpMisbehaviour::Compact).bytes.size(), 100u);

    answer = Get(kStatus, [](SimCamera& camera) {
        camera.httpMisbehave = HttpMisbehaviour::Compact;
        camera.reportsVersion = false;
    });
    // With compact and no version together, the body has no sys_ver line at all.
    EXPECT_EQ(answer.body.find("sys_ver"), std::string::npos) << answer.body;
}

}  // namespace
}  // namespace camsim
