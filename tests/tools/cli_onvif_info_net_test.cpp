// SPDX-License-Identifier: GPL-3.0-or-later
// vistrel-cli onvif-info, run in-process against simulated ONVIF cameras
// (one on a clock hours ahead, one taking HTTP Digest only): what it prints,
// the JSON keys, and the exits for a refused account, a camera that does not
// answer and wrong arguments.
#include <gtest/gtest.h>
#include <json/json.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli.h"
#include "onvif_responder.h"

namespace {

using Args = std::vector<std::string>;

struct Outcome {
    int code;
    std::string out;
    std::string err;
};

// The given text becomes standard input for --password-stdin, and the environment lookup returns
// nothing for any name, so no environment variable reaches the run.
Outcome Cli(const Args& args, const std::string& stdinText = "")
{
    std::istringstream in(stdinText);
    CliInput input;
    input.in = &in;
    input.env = [](const char*) -> std::optional<std::string> { return std::nullopt; };
    std::ostringstream out;
    std::ostringstream err;
    const int code = RunCli(args, input, out, err);
    return {code, out.str(), err.str()};
}

class CliOnvifInfo : public testing::Test {
protected:
    // Both cameras use the password "s3cret". Camera 0's clock runs 6 × 3600 = 21600 s ahead and
    // it lists two DNS servers; camera 1 accepts only HTTP Digest.
    void SetUp() override
    {
        std::vector<camsim::OnvifSimCamera> cameras = camsim::MakeOnvifCameras(2);
        for (camsim::OnvifSimCamera& camera : cameras)
            camera.password = "s3cret";
        cameras[0].clockOffset = 6 * 3600;
        cameras[0].dns = {"127.0.0.53", "127.0.0.54"};
        cameras[1].digestOnly = true;
        m_cameras = cameras;
        m_responder = std::make_unique<camsim::OnvifResponder>(cameras, camsim::OnvifResponderOptions{});
        std::string why;
        ASSERT_TRUE(m_responder->Start(&why)) << why;
    }

    std::vector<camsim::OnvifSimCamera> m_cameras;
    std::unique_ptr<camsim::OnvifResponder> m_responder;
};

TEST_F(CliOnvifInfo, PrintsTheSettingsOfEitherAccountCheck)
{
    // One loop over both cameras: the clock-ahead camera and the Digest-only one must print the
    // same settings lines.
    for (const camsim::OnvifSimCamera& camera : m_cameras) {
        SCOPED_TRACE(camera.XAddr());
        const Outcome o = Cli({"onvif-info", "--xaddr", camera.XAddr(), "--user", "admin", "--password", "s3cret"});
        ASSERT_EQ(o.code, CLI_OK) << o.err;
        EXPECT_NE(o.out.find("manufacturer: Simulated Optics\n"), std::string::npos) << o.out;
        EXPECT_NE(o.out.find("serial: " + camera.serial + "\n"), std::string::npos);
        EXPECT_NE(o.out.find("mac: " + camera.mac + "\n"), std::string::npos);
        EXPECT_NE(o.out.find("dhcp: off\n"), std::string::npos);
        EXPECT_NE(o.out.find("ip: " + camera.ip + "\nprefix: 24\n"), std::string::npos);
        EXPECT_NE(o.out.find("gateway: 127.0.0.1\n"), std::string::npos);
        EXPECT_NE(o.out.find("http_port: 8000\n"), std::string::npos);
    }
}

TEST_F(CliOnvifInfo, JsonHasTheListedKeys)
{
    // The password comes from the stdin text given to Cli, including its trailing newline.
    const Outcome o = Cli({"onvif-info", "--xaddr", m_cameras[0].XAddr(), "--user", "admin", "--password-stdin", "--json"},
                          "s3cret\n");
    ASSERT_EQ(o.code, CLI_OK) << o.err;
    Json::Value root;
    std::istringstream text(o.out);
    std::string errors;
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), text, &root, &errors)) << o.out;
    EXPECT_EQ(root["manufacturer"].asString(), "Simulated Optics");
    EXPECT_EQ(root["model"].asString(), "NVT-1");
    EXPECT_EQ(root["firmware"].asString(), "2.4.1");
    EXPECT_EQ(root["serial"].asString(), m_cameras[0].serial);
    EXPECT_EQ(root["hardware_id"].asString(), "1.0");
    EXPECT_EQ(root["mac"].asString(), m_cameras[0].mac);
    EXPECT_TRUE(root["dhcp"].isBool());
    EXPECT_FALSE(root["dhcp"].asBool());
    EXPECT_EQ(root["ip"].asString(), m_cameras[0].ip);
    EXPECT_EQ(root["prefix"].asInt(), 24);
    EXPECT_EQ(root["gateway"].asString(), "127.0.0.1");
    ASSERT_TRUE(root["dns"].isArray());
    ASSERT_EQ(root["dns"].size(), 2u);
    // The second DNS entry must be the second address set up for camera 0, so the order is kept.
    EXPECT_EQ(root["dns"][1].asString(), "127.0.0.54");
    EXPECT_EQ(root["http_port"].asInt(), 8000);
}

// XADDR0 and XADDR1 in args stand for the cameras' XAddrs, code is the expected exit status, and
// mentions is text that stderr must contain.
struct FailCase {
    const char* name;
    Args args;
    int code;
    const char* mentions;
};

void PrintTo(const FailCase& c, std::ostream* os)
{
    *os << c.name;
}

// Inherits the fixture so that the two cameras are running for every failure case.
class CliOnvifInfoFails : public CliOnvifInfo, public testing::WithParamInterface<FailCase> {};

TEST_P(CliOnvifInfoFails, SaysWhy)
{
    Args args = {"onvif-info"};
    for (const std::string& arg : GetParam().args)
        args.push_back(arg == "XADDR0" ? m_cameras[0].XAddr() : arg == "XADDR1" ? m_cameras[1].XAddr() : arg);
    const Outcome o = Cli(args);
    EXPECT_EQ(o.code, GetParam().code) << o.err;
    EXPECT_NE(o.err.find(GetParam().mentions), std::string::npos) << o.err;
    // A failure prints nothing on standard output.
    EXPECT_TRUE(o.out.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliOnvifInfoFails,
    testing::Values(
        FailCase{"WrongPassword", {"--xaddr", "XADDR0", "--user", "admin", "--password", "guess"}, CLI_FAILED, "refused"},
        FailCase{"WrongPasswordDigest", {"--xaddr", "XADDR1", "--user", "admin", "--password", "guess"}, CLI_FAILED,
                 "refused"},
        FailCase{"Unreachable",
                 {"--xaddr", "http://127.0.0.99:8000/onvif/device_service", "--user", "admin", "--password", "x"},
                 CLI_FAILED, "no answer"},
        FailCase{"NotAnXAddr", {"--xaddr", "https://camera/onvif", "--user", "admin", "--password", "x"},
                 CLI_BAD_ARGUMENTS, "--xaddr"},
        FailCase{"NoXAddr", {"--user", "admin", "--password", "x"}, CLI_BAD_ARGUMENTS, "--xaddr is missing"},
        FailCase{"NoUser", {"--xaddr", "XADDR0", "--password", "x"}, CLI_BAD_ARGUMENTS, "--user"},
        FailCase{"IpIsNotForOnvif", {"--ip", "127.0.0.50", "--user", "admin", "--password", "x"}, CLI_BAD_ARGUMENTS,
                 "unknown option '--ip'"}),
    [](const testing::TestParamInfo<FailCase>& info) { return info.param.name; });

}  // namespace
