// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated web servers without sockets: request heads, the faulty reply
// shapes, the multipart check, the new camera settings and version raising.
#include <gtest/gtest.h>

#include <string>

#include "camera_setting.h"
#include "http_request.h"
#include "multipart_reader.h"
#include "web_reply.h"

namespace camsim {
namespace {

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
    const WireReply normal = BuildWireReply(answer, HttpMisbehaviour::None);
    EXPECT_GT(normal.bytes.size() - answer.body.size(), 164u);  // the client waits for more than 164 bytes
    EXPECT_EQ(normal.sendBytes, normal.bytes.size());
    EXPECT_EQ(BuildWireReply(answer, HttpMisbehaviour::ShortReply).bytes.size(), SHORT_HTTP_REPLY_SIZE);
    const std::string both = BuildWireReply(answer, HttpMisbehaviour::BothLengths).bytes;
    EXPECT_NE(both.find("Content-Length: 1\r\n"), std::string::npos);
    EXPECT_NE(both.find("Content-length: " + std::to_string(answer.body.size()) + "\r\n"), std::string::npos);
    EXPECT_EQ(BuildWireReply(answer, HttpMisbehaviour::NoLength).bytes.find("Content-Length"), std::string::npos);
    for (const HttpMisbehaviour cut :
         {HttpMisbehaviour::CloseEarly, HttpMisbehaviour::ResetEarly, HttpMisbehaviour::StallEarly}) {
        const WireReply reply = BuildWireReply(answer, cut);
        EXPECT_LT(reply.sendBytes, normal.bytes.size());
        EXPECT_GT(reply.sendBytes, normal.bytes.size() - answer.body.size());
        EXPECT_EQ(reply.reset, cut == HttpMisbehaviour::ResetEarly);
        EXPECT_EQ(reply.stall, cut == HttpMisbehaviour::StallEarly);
    }
    EXPECT_EQ(BuildWireReply(answer, HttpMisbehaviour::Drop).sendBytes, 0u);
}

struct MultipartCase {
    const char* name;
    std::string contentType;
    std::string body;
    bool wellFormed;
    uint64_t fileSize;
};

void PrintTo(const MultipartCase& c, std::ostream* os)
{
    *os << c.name;
}

const std::string kPart = "----------B1\r\nContent-Disposition: form-data; name=\"file\"; filename=\"/x/fw.bin\"\r\n"
                          "Content-Type: application/x-zip-compressed\r\nContent-Transfer-Encoding: binary\r\n\r\n";
const std::string kClosing = "\r\n----------B1--\r\n";

class CamsimMultipart : public testing::TestWithParam<MultipartCase> {};

TEST_P(CamsimMultipart, ChecksTheBodyFedInSmallPieces)
{
    const MultipartCase& c = GetParam();
    MultipartReader reader(c.contentType, c.body.size());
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
    EXPECT_TRUE(ApplyCameraSetting(camera, "restart", "never", &why));
    EXPECT_EQ(camera.restartMs, RESTART_NEVER);
    EXPECT_TRUE(ApplyCameraSetting(camera, "restart", "2500", &why));
    EXPECT_EQ(camera.restartMs, 2500u);
    EXPECT_TRUE(ApplyCameraSetting(camera, "http", "both-lengths", &why));
    EXPECT_EQ(camera.httpMisbehave, HttpMisbehaviour::BothLengths);
    EXPECT_FALSE(ApplyCameraSetting(camera, "http", "sometimes", &why));
    EXPECT_NE(why.find("short"), std::string::npos);
    EXPECT_TRUE(ApplyCameraSetting(camera, "newversion", "9.9.9.9", &why));
    EXPECT_EQ(camera.newVersion, "9.9.9.9");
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
    EXPECT_EQ(NextVersion("48.53.210.12"), "48.53.210.13");
    EXPECT_EQ(NextVersion("1.9"), "1.10");
    EXPECT_EQ(NextVersion("beta"), "beta.1");
}

}  // namespace
}  // namespace camsim
