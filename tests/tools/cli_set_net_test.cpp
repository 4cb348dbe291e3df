// SPDX-License-Identifier: GPL-3.0-or-later
// vistrel-cli set and one-key-set inside the private network, against
// simulated cameras: what is sent byte for byte, how the camera's answer and
// its later replies are reported, and what is refused before anything is sent.
#include <gtest/gtest.h>
#include <json/json.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "camera_setting.h"
#include "camera_simulator.h"
#include "cli.h"
#include "discovery/discovery_codec.h"
#include "set_command.h"

namespace {

struct CliRun {
    int exitCode;
    std::string out;
    std::string err;
};

constexpr const char* kMac1 = "02:56:53:00:00:01";

class CliSetTest : public testing::Test {
protected:
    void StartCameras(size_t count, const std::vector<std::pair<std::string, std::string>>& camera1Settings = {})
    {
        std::vector<camsim::SimCamera> cameras;
        for (size_t k = 1; k <= count; ++k)
            cameras.push_back(camsim::DefaultCamera(k));
        for (const auto& [key, value] : camera1Settings) {
            std::string why;
            ASSERT_TRUE(camsim::ApplyCameraSetting(cameras[0], key, value, &why)) << why;
        }
        simulator = std::make_unique<camsim::CameraSimulator>(std::move(cameras), camsim::SimulatorOptions{});
        std::string why;
        ASSERT_TRUE(simulator->Start(&why)) << why;
    }

    void TearDown() override
    {
        if (simulator)
            simulator->Stop();
    }

    // The password comes from the environment, as a script would give it.
    CliInput Input(const std::string& password = "") const
    {
        CliInput input;
        input.env = [password](const char* name) -> std::optional<std::string> {
            if (std::string(name) == "VISTREL_PASSWORD")
                return password;
            return std::nullopt;
        };
        input.stop = &stop;
        return input;
    }

    CliRun Run(std::vector<std::string> args, const std::string& password = "")
    {
        std::ostringstream out;
        std::ostringstream err;
        const int code = RunCli(args, Input(password), out, err);
        return {code, out.str(), err.str()};
    }

    camsim::SimCamera Camera(size_t i) const { return simulator->Cameras().Get(i); }

    std::unique_ptr<camsim::CameraSimulator> simulator;
    std::atomic<bool> stop{false};
};

struct FieldCase {
    const char* name;
    std::vector<std::string> options;
    // Stores the change into the record the camera reported.
    void (*change)(DeviceRecord&);
};

class CliSetFieldTest : public CliSetTest, public testing::WithParamInterface<FieldCase> {};

// Each setting changed alone: the request is the camera's own reply with that
// one field and the account changed, every other byte as received, and the
// command ends only once the camera answers with it.
TEST_P(CliSetFieldTest, SendsOnlyTheNamedChangeAndConfirmsIt)
{
    StartCameras(2);
    const camsim::SimCamera before = Camera(0);

    std::vector<std::string> args = {"set", "--mac", kMac1, "--user", "admin", "--bind", "127.0.0.1"};
    args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
    const CliRun run = Run(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("accepted"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("confirmed: 02:56:53:00:00:01 answers at"), std::string::npos) << run.out;

    // What the camera received: its reply (credentials blanked) with the change.
    DeviceRecord expected = before.record;
    std::memset(expected.szAccount, 0, sizeof expected.szAccount);
    std::memset(expected.szPassword, 0, sizeof expected.szPassword);
    GetParam().change(expected);
    PutFieldText(expected.szAccount, "admin");
    const auto request = EncodeSetRequest(expected);
    const camsim::SimCamera after = Camera(0);
    ASSERT_EQ(after.lastSetRequest.size(), SET_REQUEST_SIZE);
    EXPECT_EQ(std::memcmp(after.lastSetRequest.data(), request.data(), SET_REQUEST_SIZE), 0);
    EXPECT_EQ(after.reservedMismatches, 0u);
    EXPECT_EQ(after.setsAccepted, 1u);
    EXPECT_TRUE(Camera(1).lastSetRequest.empty());
}

INSTANTIATE_TEST_SUITE_P(
    EachField, CliSetFieldTest,
    testing::Values(
        FieldCase{"Ip", {"--ip", "127.0.1.77"}, [](DeviceRecord& r) { PutFieldText(r.szIP, "127.0.1.77"); }},
        FieldCase{"Mask", {"--mask", "255.255.0.0"}, [](DeviceRecord& r) { PutFieldText(r.szMask, "255.255.0.0"); }},
        FieldCase{"Gateway", {"--gateway", "127.0.0.254"},
                  [](DeviceRecord& r) { PutFieldText(r.szGateway, "127.0.0.254"); }},
        FieldCase{"Dns1", {"--dns1", "127.0.0.53"}, [](DeviceRecord& r) { PutFieldText(r.szDns1, "127.0.0.53"); }},
        FieldCase{"Dns2Cleared", {"--dns2", ""}, [](DeviceRecord& r) { PutFieldText(r.szDns2, ""); }},
        FieldCase{"Port", {"--port", "8080"}, [](DeviceRecord& r) { r.nHttpPort = 8080; }},
        FieldCase{"DhcpOn", {"--dhcp", "on"}, [](DeviceRecord& r) { r.byDhcp = 1; }},
        FieldCase{"Name", {"--name", "Gate Süd 北门"}, [](DeviceRecord& r) { PutFieldText(r.szName, "Gate Süd 北门"); }}),
    [](const testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

// The camera's own answers to the set request: each ends the command with
// its reason, and the camera keeps its settings.
TEST_F(CliSetTest, RefusedAccountAndMissingRightsAreReported)
{
    struct Case {
        std::vector<std::pair<std::string, std::string>> settings;
        const char* password;
        const char* message;
        const char* result;
    };
    const Case cases[] = {
        {{{"password", "secret"}}, "wrong", "the camera refused the account or password", "account-refused"},
        {{{"rights", "no"}}, "", "the account lacks the rights to change settings", "rights-missing"},
    };
    for (const Case& c : cases) {
        StartCameras(1, c.settings);
        const CliRun run = Run({"set", "--mac", kMac1, "--user", "admin", "--bind", "127.0.0.1", "--ip",
                                "127.0.1.77", "--json"},
                               c.password);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        Json::Value report;
        std::istringstream in(run.out);
        ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &report, nullptr)) << run.out;
        EXPECT_EQ(report["result"].asString(), c.result);
        EXPECT_EQ(std::string(FieldText(Camera(0).record.szIP)), "127.0.1.1");
        EXPECT_EQ(Camera(0).lastSetRequest.size(), SET_REQUEST_SIZE);
        simulator->Stop();
    }
}

// A camera that says yes but keeps its old settings must not pass for a
// changed one.
TEST_F(CliSetTest, AcceptedButNeverMovedEndsUnconfirmed)
{
    StartCameras(1, {{"apply", "no"}});
    const CliRun run = Run(
        {"set", "--mac", kMac1, "--user", "admin", "--bind", "127.0.0.1", "--ip", "127.0.1.77", "--wait", "3"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.out.find("accepted"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("accepted, but the camera still answers as 127.0.1.1 (ip is 127.0.1.1, not 127.0.1.77)"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(Camera(0).setsAccepted, 1u);
}

// What would lose the camera is refused before anything is sent; --force
// sends it all the same.
TEST_F(CliSetTest, SafetyRefusalsSendNothing)
{
    struct Case {
        std::vector<std::string> options;
        const char* reason;
    };
    const Case cases[] = {
        {{"--ip", "127.0.1.2"}, "already used by the camera 02:56:53:00:00:02"},
        {{"--ip", "127.0.0.1"}, "the new address 127.0.0.1 is this computer's"},
        {{"--ip", "127.0.1.77", "--mask", "255.255.255.0"}, "the gateway 127.0.0.1 is outside the new address's subnet"},
        {{"--gateway", "10.0.0.1"}, "the gateway 10.0.0.1 is outside"},
        {{"--mask", "255.0.255.0"}, "the mask '255.0.255.0' is not a network mask"},
        {{"--port", "0"}, "the HTTP port 0 is outside 1 to 65535"},
        {{"--port", "70000", "--force"}, "the HTTP port 70000 does not fit"},
    };
    StartCameras(2);
    for (const Case& c : cases) {
        std::vector<std::string> args = {"set", "--mac", kMac1, "--user", "admin", "--bind", "127.0.0.1"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const CliRun run = Run(args);
        EXPECT_EQ(run.exitCode, 1) << c.reason;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("nothing was sent"), std::string::npos) << run.err;
    }
    EXPECT_EQ(simulator->Counters().setRequests, 0u);

    const CliRun forced = Run({"set", "--mac", kMac1, "--user", "admin", "--bind", "127.0.0.1", "--ip", "127.0.1.2",
                               "--force", "--json"});
    EXPECT_EQ(forced.exitCode, 0) << forced.err;
    Json::Value report;
    std::istringstream in(forced.out);
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &report, nullptr)) << forced.out;
    EXPECT_EQ(report["result"].asString(), "confirmed");
    EXPECT_TRUE(report["forced"].asBool());
    EXPECT_EQ(report["findings"][0]["problem"].asString(), "address-used-by-camera");
    EXPECT_EQ(report["before"]["ip"].asString(), "127.0.1.1");
    EXPECT_EQ(report["after"]["ip"].asString(), "127.0.1.2");
    EXPECT_EQ(report["sent"]["ip"].asString(), "127.0.1.2");
}

TEST_F(CliSetTest, UnknownMacSendsNothing)
{
    StartCameras(1);
    const CliRun run = Run({"set", "--mac", "02:56:53:00:00:09", "--user", "admin", "--bind", "127.0.0.1", "--port",
                            "81"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("no camera with MAC 02:56:53:00:00:09 answered"), std::string::npos) << run.err;
    EXPECT_EQ(simulator->Counters().setRequests, 0u);
}

// Ctrl-C while waiting for the new settings ends the command soon, saying
// the camera may still change.
TEST_F(CliSetTest, StopWhileConfirmingEndsWithItsOwnCode)
{
    StartCameras(1, {{"apply", "no"}});
    std::thread stopper([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        RaiseStop(stop);
    });
    const auto start = std::chrono::steady_clock::now();
    const CliRun run = Run(
        {"set", "--mac", kMac1, "--user", "admin", "--bind", "127.0.0.1", "--ip", "127.0.1.77", "--wait", "60"});
    stopper.join();
    EXPECT_EQ(run.exitCode, 130);
    EXPECT_NE(run.err.find("stopped while waiting after the camera accepted the change"), std::string::npos)
        << run.err;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));  // a hang, not a speed check
}

TEST_F(CliSetTest, BadCommandLinesAreRefusedBeforeSearching)
{
    const std::vector<std::vector<std::string>> cases = {
        {"set", "--user", "admin", "--ip", "127.0.1.9"},
        {"set", "--mac", "02:56:53:00:00", "--user", "admin", "--ip", "127.0.1.9"},
        {"set", "--mac", kMac1, "--ip", "127.0.1.9"},
        {"set", "--mac", kMac1, "--user", "admin"},
        {"set", "--mac", kMac1, "--user", "admin", "--ip", "127.0.1"},
        {"set", "--mac", kMac1, "--user", "admin", "--mask", ""},
        {"set", "--mac", kMac1, "--user", "admin", "--dhcp", "yes"},
        {"set", "--mac", kMac1, "--user", "admin", "--port", "80a"},
        {"set", "--mac", kMac1, "--user", "admin", "--name", std::string(80, 'n')},
        {"set", "--mac", kMac1, "--user", "admin", "--name", "bad\xff"},
        {"set", "--mac", kMac1, "--user", std::string(32, 'u'), "--port", "81"},
        {"set", "--mac", kMac1, "--user", "admin", "--port", "81", "--wait", "0"},
        {"set", "--mac", kMac1, "--user", "admin", "--port", "81", "--bind", "here"},
        {"one-key-set", "--mac", kMac1, "--user", "admin", "--ip", "127.0.1.9"},
    };
    for (const auto& args : cases) {
        const CliRun run = Run(args);
        EXPECT_EQ(run.exitCode, 2) << args.back();
        EXPECT_NE(run.err.find("usage: vistrel-cli"), std::string::npos) << run.err;
    }
}

// An adapter of this test's own for the address the search goes out from.
class FixtureAdapters final : public IAdapterReader {
public:
    bool ReadAdapters(std::vector<AdapterDetail>& adapters) override
    {
        AdapterDetail lan;
        lan.name = "lan0";
        lan.description = "lan0";
        lan.index = 2;
        lan.addressLength = 6;
        lan.ipv4 = {{"127.0.0.1", "255.255.0.0"}};
        lan.gateways = {"127.0.0.254"};
        adapters.push_back(lan);
        return true;
    }
    bool ReadDnsServers(const AdapterDetail&, std::vector<std::string>& servers) override
    {
        servers = {"127.0.0.53"};
        return true;
    }
};

TEST_F(CliSetTest, OneKeySetMovesTheCameraIntoTheAdaptersNetwork)
{
    StartCameras(1);
    FixtureAdapters adapters;
    std::ostringstream out;
    std::ostringstream err;
    const int code = RunOneKeySetWith({"--mac", kMac1, "--user", "admin", "--bind", "127.0.0.1"}, Input(), out, err,
                                      &adapters);
    ASSERT_EQ(code, 0) << err.str();
    const DeviceRecord& r = Camera(0).record;
    // The camera's last number collides with the computer's, so it moves on by one.
    EXPECT_EQ(FieldText(r.szIP), "127.0.0.2");
    EXPECT_EQ(FieldText(r.szMask), "255.255.0.0");
    EXPECT_EQ(FieldText(r.szGateway), "127.0.0.254");
    EXPECT_EQ(FieldText(r.szDns1), "127.0.0.53");
    EXPECT_EQ(FieldText(r.szDns2), "");
    EXPECT_EQ(FieldText(r.szName), "Camera 1");
}

TEST_F(CliSetTest, OneKeySetRefusesDhcpCamerasAndUnknownAdapters)
{
    StartCameras(1, {{"dhcp", "yes"}});
    FixtureAdapters adapters;
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunOneKeySetWith({"--mac", kMac1, "--user", "admin", "--bind", "127.0.0.1"}, Input(), out, err,
                               &adapters),
              1);
    EXPECT_NE(err.str().find("takes its address from DHCP"), std::string::npos) << err.str();
    simulator->Stop();

    StartCameras(1);
    err.str("");
    EXPECT_EQ(RunOneKeySetWith({"--mac", kMac1, "--user", "admin", "--bind", "127.0.0.1"}, Input(), out, err,
                               nullptr),
              1);
    EXPECT_NE(err.str().find("no network adapter has the address 127.0.0.1"), std::string::npos) << err.str();
    EXPECT_EQ(simulator->Counters().setRequests, 0u);
}

}  // namespace
