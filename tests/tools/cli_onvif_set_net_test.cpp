// SPDX-License-Identifier: GPL-3.0-or-later
// vistrel-cli set --endpoint, run in-process against simulated ONVIF cameras
// inside the private network: a move confirmed at the new address whatever
// the account check, and the endings that change nothing or are not
// confirmed.
#include <gtest/gtest.h>
#include <json/json.h>

#include <cctype>
#include <chrono>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli.h"
#include "common/parsed_json.h"
#include "onvif_responder.h"

namespace {

using namespace std::chrono_literals;

struct Outcome {
    int code;
    std::string out;
    std::string err;
};

// Runs the CLI in-process with empty standard input and no environment variables, capturing the
// exit code and both streams.
Outcome Cli(const std::vector<std::string>& args)
{
    std::istringstream in;
    CliInput input;
    input.in = &in;
    input.env = [](const char*) -> std::optional<std::string> { return std::nullopt; };
    std::ostringstream out;
    std::ostringstream err;
    const int code = RunCli(args, input, out, err);
    return {code, out.str(), err.str()};
}

// Two cameras at 127.0.0.50 and .51; the first is the one changed.
class OnvifSetTest : public testing::Test {
protected:
    // The adjustment is applied to the first camera only, before the responder is built, so the
    // responder starts with that state; both cameras share one password.
    void Start(const std::function<void(camsim::OnvifSimCamera&)>& adjust = {})
    {
        m_cameras = camsim::MakeOnvifCameras(2);
        for (camsim::OnvifSimCamera& camera : m_cameras)
            camera.password = "s3cret";
        if (adjust)
            adjust(m_cameras[0]);
        camsim::OnvifResponderOptions options;
        options.rebootTime = 300ms;
        m_responder = std::make_unique<camsim::OnvifResponder>(m_cameras, options);
        std::string why;
        ASSERT_TRUE(m_responder->Start(&why)) << why;
    }
    void TearDown() override
    {
        if (m_responder)
            m_responder->Stop();
    }

    // Every run targets camera 0 by its endpoint with JSON output; the settings are appended after
    // the fixed options, and the password can be replaced to test refusal.
    Outcome Set(std::vector<std::string> settings, const std::string& password = "s3cret")
    {
        std::vector<std::string> args = {"set", "--endpoint", m_cameras[0].endpoint, "--user", "admin",
                                         "--password", password, "--bind", "127.0.0.1", "--json"};
        args.insert(args.end(), settings.begin(), settings.end());
        return Cli(args);
    }
    // Returns a copy of the camera as the responder holds it now, while m_cameras keeps the state
    // it started with for comparison.
    camsim::OnvifSimCamera Now(size_t i) const { return m_responder->Cameras()[i]; }

    std::vector<camsim::OnvifSimCamera> m_cameras;
    std::unique_ptr<camsim::OnvifResponder> m_responder;
};

struct MoveCase {
    const char* name;
    std::function<void(camsim::OnvifSimCamera&)> adjust;
};

void PrintTo(const MoveCase& c, std::ostream* os)
{
    *os << c.name;
}

class OnvifSetMoves : public OnvifSetTest, public testing::WithParamInterface<MoveCase> {};

TEST_P(OnvifSetMoves, CameraMovesAndIsConfirmedAtItsNewAddress)
{
    Start(GetParam().adjust);
    const Outcome o = Set({"--ip", "127.0.0.70", "--port", "8080", "--dns1", "127.0.0.53"});
    ASSERT_EQ(o.code, CLI_OK) << o.err << o.out;
    const Json::Value report = ParsedJson(o.out);
    EXPECT_EQ(report["command"].asString(), "set");
    EXPECT_EQ(report["endpoint"].asString(), m_cameras[0].endpoint);
    EXPECT_EQ(report["result"].asString(), "confirmed") << o.out;
    // The report writes the MAC in upper case, so the simulator's MAC is upper-cased before the
    // comparison.
    std::string mac = m_cameras[0].mac;  // written as the native cameras' MACs are
    for (char& c : mac)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(report["mac"].asString(), mac);
    EXPECT_EQ(report["before"]["ip"].asString(), m_cameras[0].ip);
    EXPECT_EQ(report["sent"]["ip"].asString(), "127.0.0.70");
    EXPECT_EQ(report["after"]["ip"].asString(), "127.0.0.70");
    EXPECT_EQ(report["after"]["port"].asInt(), 8080);
    EXPECT_EQ(report["after"]["dns1"].asString(), "127.0.0.53");
    EXPECT_EQ(report["after"]["protocol"].asString(), "onvif");
    // A confirmed move has no findings.
    EXPECT_TRUE(report["findings"].empty());
    EXPECT_EQ(Now(0).ip, "127.0.0.70");
    EXPECT_EQ(Now(0).port, 8080);
    // The other camera must keep its address.
    EXPECT_EQ(Now(1).ip, m_cameras[1].ip) << "the other camera stays";
}

// The same move must work with the default camera, the Digest-only one and one whose clock is 5 ×
// 3600 = 18000 s ahead.
INSTANTIATE_TEST_SUITE_P(
    Accounts, OnvifSetMoves,
    testing::Values(MoveCase{"Token", {}},
                    MoveCase{"DigestOnly", [](camsim::OnvifSimCamera& c) { c.digestOnly = true; }},
                    MoveCase{"ClockHoursAhead", [](camsim::OnvifSimCamera& c) { c.clockOffset = 5 * 3600; }}),
    [](const testing::TestParamInfo<MoveCase>& info) { return info.param.name; });

// The endings that send nothing or are not confirmed; the camera stays where it was.
struct EndCase {
    const char* name;
    std::function<void(camsim::OnvifSimCamera&)> adjust;
    std::vector<std::string> settings;
    std::string password;
    // result is the JSON report's result field; mentions is text that stderr must contain.
    const char* result;
    const char* mentions;
};

void PrintTo(const EndCase& c, std::ostream* os)
{
    *os << c.name;
}

class OnvifSetEnds : public OnvifSetTest, public testing::WithParamInterface<EndCase> {};

TEST_P(OnvifSetEnds, CameraStaysAndTheReasonIsGiven)
{
    const EndCase& c = GetParam();
    Start(c.adjust);
    const Outcome o = Set(c.settings, c.password);
    // Every ending exits with CLI_FAILED but still prints a JSON report whose result field names
    // the ending.
    EXPECT_EQ(o.code, CLI_FAILED) << o.err;
    EXPECT_EQ(ParsedJson(o.out)["result"].asString(), c.result) << o.out;
    EXPECT_NE(o.err.find(c.mentions), std::string::npos) << o.err;
    // The camera's address and port must be the ones it started with.
    EXPECT_EQ(Now(0).ip, m_cameras[0].ip);
    EXPECT_EQ(Now(0).port, m_cameras[0].port);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OnvifSetEnds,
    testing::Values(
        EndCase{"WrongPassword", {}, {"--ip", "127.0.0.70"}, "guess", "account-refused", "refused"},
        EndCase{"AddressOfAnotherCamera", {}, {"--ip", "127.0.0.51"}, "s3cret", "refused",
                "already used by the camera urn:uuid:"},
        EndCase{"GatewayOutsideTheSubnet", {}, {"--gateway", "10.9.9.9"}, "s3cret", "refused", "--force"},
        EndCase{"AddressWhileInDhcp", [](camsim::OnvifSimCamera& c) { c.dhcp = true; }, {"--ip", "127.0.0.70"},
                "s3cret", "refused", "--dhcp off"},
        EndCase{"AcceptedButNeverMoves", [](camsim::OnvifSimCamera& c) { c.forgetsChanges = true; },
                {"--ip", "127.0.0.70", "--wait", "3"}, "s3cret", "unconfirmed", "still answers at"}),
    [](const testing::TestParamInfo<EndCase>& info) { return info.param.name; });

TEST_F(OnvifSetTest, UnknownEndpointIsNotFound)
{
    Start();
    // This endpoint belongs to no simulated camera, so the run fails without any camera being
    // changed.
    const Outcome o = Cli({"set", "--endpoint", "urn:uuid:00000000-0000-0000-0000-000000000000", "--ip", "127.0.0.70",
                           "--user", "admin", "--password", "s3cret", "--bind", "127.0.0.1"});
    EXPECT_EQ(o.code, CLI_FAILED);
    EXPECT_NE(o.err.find("no ONVIF camera with endpoint"), std::string::npos) << o.err;
}

struct BadLine {
    const char* name;
    std::vector<std::string> args;
    const char* mentions;
};

void PrintTo(const BadLine& c, std::ostream* os)
{
    *os << c.name;
}

class OnvifSetBadLine : public testing::TestWithParam<BadLine> {};

// No responder runs here; each line is rejected as bad arguments, exit 2, with a message naming
// the problem.
TEST_P(OnvifSetBadLine, ExitsTwo)
{
    std::vector<std::string> args = {"set"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const Outcome o = Cli(args);
    EXPECT_EQ(o.code, CLI_BAD_ARGUMENTS);
    EXPECT_NE(o.err.find(GetParam().mentions), std::string::npos) << o.err;
}

// The cases are an endpoint with a MAC or a name, an empty endpoint, no setting at all, and no
// camera chosen.
INSTANTIATE_TEST_SUITE_P(
    Lines, OnvifSetBadLine,
    testing::Values(
        BadLine{"MacAndEndpoint",
                {"--mac", "02:56:53:00:00:01", "--endpoint", "urn:uuid:1", "--ip", "10.0.0.5", "--user", "a"},
                "do not go together"},
        BadLine{"NameWithEndpoint", {"--endpoint", "urn:uuid:1", "--name", "x", "--user", "a"}, "--name does not go"},
        BadLine{"EmptyEndpoint", {"--endpoint", "", "--ip", "10.0.0.5", "--user", "a"}, "--endpoint needs"},
        BadLine{"NoSetting", {"--endpoint", "urn:uuid:1", "--user", "a", "--password", "x"}, "at least one setting"},
        BadLine{"NoCamera", {"--ip", "10.0.0.5", "--user", "a"}, "--endpoint for an ONVIF camera"}),
    [](const testing::TestParamInfo<BadLine>& info) { return info.param.name; });

}  // namespace
