// SPDX-License-Identifier: GPL-3.0-or-later
// The HTTP transport and the CGI layer against the simulator's switches for
// what real servers do: replies in pieces without a length, chunked replies,
// compact short replies, forced error statuses and a status without sys_ver.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "cgi/cgi_oper.h"
#include "web_reply.h"
#include "web_sim.h"

namespace {

using camsim::HttpMisbehaviour;

const char* const kStatusUrl = "http://127.0.1.1/get_status.cgi?user=admin&pwd=&loginuse=admin&loginpas=";
const char* const kUploadUrl = "http://127.0.1.1/upgrade_firmware.cgi?user=admin&pwd=&loginuse=admin&loginpas=";

struct ShapeCase {
    const char* name;
    HttpMisbehaviour shape;
    int httpStatus;  // 0: the CGIs answer
    bool reportsVersion;
    int code;
    bool versionKnown;  // otherwise there must be no sys_ver at all
};

// The status line's code and reason the transport keeps.
std::string ExpectedStatus(int forced)
{
    return forced == 0 ? "200 OK" : camsim::StatusText(forced);
}

void PrintTo(const ShapeCase& c, std::ostream* os)
{
    *os << c.name;
}

class SimHttpShapeTest : public testing::TestWithParam<ShapeCase> {};

TEST_P(SimHttpShapeTest, StatusIsJudgedOnTheWholeReplyAtOnce)
{
    const ShapeCase& c = GetParam();
    auto cameras = WebCameras(1);
    cameras[0].httpMisbehave = c.shape;
    cameras[0].httpStatus = c.httpStatus;
    cameras[0].reportsVersion = c.reportsVersion;
    WebSim sim(std::move(cameras));
    ASSERT_TRUE(sim.Started());

    CCgiOper oper;
    CgiParamMap map;
    int nRet = CGI_RET_UNSET;
    int length = 0;
    const auto start = std::chrono::steady_clock::now();
    oper.GetParamMap(kStatusUrl, 5, map, nRet, length);
    // What the upgrade engine makes of it: a reply that arrived is judged on its values.
    if (nRet == CGI_RET_OK)
        nRet = cgi::ParamsVerdict(map);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(nRet, c.code) << CgiResultName(nRet) << "\n" << oper.Sock().m_szRecvBuf;
    EXPECT_EQ(oper.Sock().HttpStatusText(), ExpectedStatus(c.httpStatus));
    if (c.versionKnown) {
        EXPECT_EQ(map["sys_ver"], std::string(FieldText(sim.Camera(1).record.szVersion)));
        // The last line of the body arrived too, not only the first piece.
        if (c.shape != HttpMisbehaviour::Compact) {
            EXPECT_EQ(map["oem_id"], "vistrel");
        }
    } else {
        EXPECT_EQ(map.count("sys_ver"), 0u) << map["sys_ver"];
    }
    EXPECT_EQ(sim.Camera(1).statusRequests, 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimHttpShapeTest,
    testing::Values(ShapeCase{"Pieces", HttpMisbehaviour::Pieces, 0, true, CGI_RET_OK, true},
                    ShapeCase{"Chunked", HttpMisbehaviour::Chunked, 0, true, CGI_RET_OK, true},
                    ShapeCase{"Compact", HttpMisbehaviour::Compact, 0, true, CGI_RET_OK, true},
                    ShapeCase{"NoVersion", HttpMisbehaviour::None, 0, false, CGI_RET_OK, false},
                    ShapeCase{"NotFound", HttpMisbehaviour::None, 404, true, CGI_RET_HTTP_STATUS, false},
                    ShapeCase{"ServerError", HttpMisbehaviour::None, 500, true, CGI_RET_HTTP_STATUS, false},
                    ShapeCase{"ServerErrorChunked", HttpMisbehaviour::Chunked, 500, true, CGI_RET_HTTP_STATUS, false},
                    ShapeCase{"ServerErrorCompact", HttpMisbehaviour::Compact, 503, true, CGI_RET_HTTP_STATUS, false},
                    ShapeCase{"Unauthorized", HttpMisbehaviour::None, 401, true, CGI_RET_AUTH_FAILED, false}),
    [](const testing::TestParamInfo<ShapeCase>& info) { return info.param.name; });

struct UploadCase {
    const char* name;
    HttpMisbehaviour shape;
    int httpStatus;
    int code;
};

void PrintTo(const UploadCase& c, std::ostream* os)
{
    *os << c.name;
}

class SimHttpUploadShapeTest : public testing::TestWithParam<UploadCase> {};

// The error page says result="ok": only the status may decide.
TEST_P(SimHttpUploadShapeTest, UploadAnswerIsJudgedByStatusAndBody)
{
    const UploadCase& c = GetParam();
    auto cameras = WebCameras(1);
    cameras[0].httpMisbehave = c.shape;
    cameras[0].httpStatus = c.httpStatus;
    WebSim sim(std::move(cameras));
    ASSERT_TRUE(sim.Started());
    TempFile file(3000);
    CCgiOper oper;
    int nRet = CGI_RET_UNSET;
    int length = 0;
    oper.UploadFile(kUploadUrl, 5, file.Path().c_str(), nRet, length);
    EXPECT_EQ(nRet, c.code) << CgiResultName(nRet);
    EXPECT_EQ(oper.Sock().HttpStatusText(), ExpectedStatus(c.httpStatus));
    const camsim::SimCamera camera = sim.Camera(1);
    ASSERT_EQ(camera.uploads.size(), 1u);
    EXPECT_EQ(camera.uploads[0].fileStart, file.Bytes());
    EXPECT_EQ(camera.restarts, c.httpStatus == 0 ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimHttpUploadShapeTest,
    testing::Values(UploadCase{"Pieces", HttpMisbehaviour::Pieces, 0, CGI_RET_OK},
                    UploadCase{"Chunked", HttpMisbehaviour::Chunked, 0, CGI_RET_OK},
                    UploadCase{"Compact", HttpMisbehaviour::Compact, 0, CGI_RET_OK},
                    UploadCase{"ServerError", HttpMisbehaviour::None, 500, CGI_RET_HTTP_STATUS},
                    UploadCase{"NotFoundInPieces", HttpMisbehaviour::Pieces, 404, CGI_RET_HTTP_STATUS}),
    [](const testing::TestParamInfo<UploadCase>& info) { return info.param.name; });

}  // namespace
