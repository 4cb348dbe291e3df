// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated camera's account check, without sockets: a token stamped on
// the wrong clock, replayed, or for another user is refused; so is a Digest
// answer for another nonce.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "http_request.h"
#include "onvif/device_messages.h"
#include "onvif/http_digest.h"
#include "onvif/ws_security.h"
#include "onvif_device_service.h"

namespace {

// Fixed seconds value used both as the base for each token's Created time and as the current time
// given to Handle, so no result depends on the real clock.
constexpr std::time_t kNow = 1700000000;

// One login attempt against a one-camera service, with the HTTP status its reply must carry.
struct TokenCase {
    const char* name;
    long long cameraAhead;  // the camera's clock minus the computer's
    long long stampedAt;    // the token's Created minus the computer's clock
    const char* user;
    const char* password;
    // Expected status parsed from the reply; a 400 must also carry the NotAuthorized fault text.
    int status;
};

// gtest calls this to name a failing case by its name field instead of printing the struct's
// bytes.
void PrintTo(const TokenCase& c, std::ostream* os)
{
    *os << c.name;
}

// Builds only the request head; the body goes to Handle separately, and its size fills
// Content-Length so the parse agrees with it.
std::string Request(const std::string& body, const std::string& authorization = "")
{
    std::string head = "POST /onvif/device_service HTTP/1.1\r\nHost: cam\r\nContent-Length: " +
                       std::to_string(body.size()) + "\r\n";
    // An empty authorization adds no header at all, which is how the unauthenticated requests
    // below are made.
    if (!authorization.empty())
        head += "Authorization: " + authorization + "\r\n";
    return head + "\r\n";
}

int Status(const std::string& reply)
{
    // Skips the 9 characters of "HTTP/1.1 " and reads the three status digits; atoi yields 0 if
    // the reply does not start with a status line.
    return std::atoi(reply.substr(9, 3).c_str());
}

class ServiceTokenTest : public testing::TestWithParam<TokenCase> {};

TEST_P(ServiceTokenTest, ChecksTheTokenOnTheCamerasClock)
{
    const TokenCase& c = GetParam();
    camsim::OnvifSimCamera camera = camsim::MakeOnvifCameras(1)[0];
    // A known password gives the right and wrong password cases a fixed answer; clockOffset shifts
    // the camera's clock by cameraAhead seconds.
    camera.password = "secret";
    camera.clockOffset = c.cameraAhead;
    camsim::OnvifDeviceService service(camera);
    // Created is kNow plus stampedAt: with the camera 18000 s ahead, a token stamped at kNow+18000
    // matches the camera's clock and gets 200, while one stamped at kNow is five hours early and
    // gets 400.
    const std::string body = onvif::SoapEnvelope(
        onvif::UsernameTokenHeader(c.user, c.password, kNow + static_cast<std::time_t>(c.stampedAt)),
        onvif::GetRequest("GetDeviceInformation"));
    camsim::HttpRequest request;
    ASSERT_TRUE(camsim::ParseHttpRequest(Request(body), &request));
    bool restart = false;
    const std::string reply = service.Handle(request, body, kNow, &restart);
    EXPECT_EQ(Status(reply), c.status) << reply;
    // A refused WS-Security token answers 400 with a NotAuthorized fault, not a 401 challenge.
    if (c.status == 400) {
        EXPECT_NE(reply.find("NotAuthorized"), std::string::npos);
    }
}

// The lambda names each instantiated test after its case, e.g.
// Tokens/ServiceTokenTest.ChecksTheTokenOnTheCamerasClock/WrongUser.
INSTANTIATE_TEST_SUITE_P(
    Tokens, ServiceTokenTest,
    testing::Values(TokenCase{"Right", 0, 0, "admin", "secret", 200},
                    TokenCase{"CameraAheadStampedWithItsClock", 5 * 3600, 5 * 3600, "admin", "secret", 200},
                    // The commonest failed login: the computer's time on a camera hours off.
                    TokenCase{"CameraAheadStampedWithOurClock", 5 * 3600, 0, "admin", "secret", 400},
                    TokenCase{"CameraBehindStampedWithOurClock", -3 * 3600, 0, "admin", "secret", 400},
                    TokenCase{"WrongPassword", 0, 0, "admin", "guess", 400},
                    TokenCase{"WrongUser", 0, 0, "root", "secret", 400}),
    [](const testing::TestParamInfo<TokenCase>& info) { return info.param.name; });

TEST(ServiceDigest, AnswersTheChallengeItGave)
{
    camsim::OnvifSimCamera camera = camsim::MakeOnvifCameras(1)[0];
    // digestOnly makes the camera answer the token-less request with a 401 challenge instead of
    // the device information.
    camera.digestOnly = true;
    camsim::OnvifDeviceService service(camera);
    const std::string body = onvif::SoapEnvelope("", onvif::GetRequest("GetDNS"));
    camsim::HttpRequest request;
    ASSERT_TRUE(camsim::ParseHttpRequest(Request(body), &request));
    bool restart = false;
    const std::string challenge = service.Handle(request, body, kNow, &restart);
    ASSERT_EQ(Status(challenge), 401);

    std::vector<std::string> values;
    // Collects every WWW-Authenticate value: the text after the 18-character header name up to the
    // line end; searching again from at+1 moves past the match just read.
    for (size_t at = challenge.find("WWW-Authenticate: "); at != std::string::npos;
         at = challenge.find("WWW-Authenticate: ", at + 1))
        values.push_back(challenge.substr(at + 18, challenge.find("\r\n", at) - at - 18));
    // Two challenges must be offered, and the chooser has to settle on the SHA-256 one.
    ASSERT_EQ(values.size(), 2u);
    onvif::DigestChallenge chosen;
    ASSERT_TRUE(onvif::ChooseDigestChallenge(onvif::ParseDigestChallenges(values), &chosen));
    EXPECT_EQ(chosen.algorithm, "SHA-256");
    // Method and URI match the request line Request writes, so the digest covers the request
    // actually sent.
    onvif::DigestCredentials credentials{"admin", "admin", "POST", "/onvif/device_service", "c1", 1};
    ASSERT_TRUE(camsim::ParseHttpRequest(Request(body, onvif::DigestAuthorization(chosen, credentials)), &request));
    EXPECT_EQ(Status(service.Handle(request, body, kNow, &restart)), 200);

    // A nonce the camera never issued must be refused with a fresh 401, even though every other
    // part of the answer is unchanged.
    chosen.nonce = "another";
    ASSERT_TRUE(camsim::ParseHttpRequest(Request(body, onvif::DigestAuthorization(chosen, credentials)), &request));
    EXPECT_EQ(Status(service.Handle(request, body, kNow, &restart)), 401);
}

}  // namespace
