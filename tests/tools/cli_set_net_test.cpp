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

// The exit code and both outputs of one command run.
struct CliRun {
    int exitCode;
    std::string out;
    std::string err;
};

// The MAC the tests expect from camera 1. Messages name camera 2 as 02:56:53:00:00:02.
constexpr const char* kMac1 = "02:56:53:00:00:01";

class CliSetTest : public testing::Test {
protected:
    using Settings = std::vector<std::pair<std::string, std::string>>;

    // Creates count default cameras numbered from 1. camera1Settings applies to the first, and
    // others[k-1] applies to camera k+1. Cameras without an entry stay default. StartCameras(3,
    // {}, {{{"mac", kMac1}}}) gives camera 2 camera 1's MAC and leaves camera 3 as it is.
    void StartCameras(size_t count, const Settings& camera1Settings = {}, const std::vector<Settings>& others = {},
                      const camsim::SimulatorOptions& options = {})
    {
        std::vector<camsim::SimCamera> cameras;
        for (size_t k = 1; k <= count; ++k)
            cameras.push_back(camsim::DefaultCamera(k));
        for (size_t k = 0; k < count; ++k) {
            // k is the vector index, so camera index 0 takes camera1Settings and index k takes
            // others[k - 1] while one exists.
            const Settings& settings = k == 0 ? camera1Settings : k - 1 < others.size() ? others[k - 1] : Settings{};
            for (const auto& [key, value] : settings) {
                std::string why;
                ASSERT_TRUE(camsim::ApplyCameraSetting(cameras[k], key, value, &why)) << why;
            }
        }
        // Replaces any earlier simulator. Tests that start cameras twice stop the first set
        // beforehand.
        simulator = std::make_unique<camsim::CameraSimulator>(std::move(cameras), options);
        std::string why;
        ASSERT_TRUE(simulator->Start(&why)) << why;
    }

    // Tests that never start cameras leave simulator null, hence the check.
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

    // Runs the full command line with the password supplied through the environment.
    CliRun Run(std::vector<std::string> args, const std::string& password = "")
    {
        std::ostringstream out;
        std::ostringstream err;
        const int code = RunCli(args, Input(password), out, err);
        return {code, out.str(), err.str()};
    }

    // Returns the simulator's camera at index i by value, taken when called. Index 0 is camera 1,
    // so a copy taken before a command keeps the old state.
    camsim::SimCamera Camera(size_t i) const { return simulator->Cameras().Get(i); }

    std::unique_ptr<camsim::CameraSimulator> simulator;
    // Shared with every CliInput this fixture makes. RaiseStop on it is how tests press Ctrl-C.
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
    // Two cameras, so the test can also check that the other one heard nothing.
    StartCameras(2);
    const camsim::SimCamera before = Camera(0);

    std::vector<std::string> args = {"set", "--mac", kMac1, "--user", "admin", "--bind", "127.0.0.1"};
    args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
    const CliRun run = Run(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Both the camera's acceptance and the later confirmation must appear, so the command waited
    // for the camera to answer with the change.
    EXPECT_NE(run.out.find("accepted"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("confirmed: 02:56:53:00:00:01 answers at"), std::string::npos) << run.out;

    // What the camera received: its reply (credentials blanked) with the change.
    DeviceRecord expected = before.record;
    // Expected request: the earlier reply with account and password zeroed, then the one change,
    // then the account "admin". The password stays zeroed because the run's password is empty.
    std::memset(expected.szAccount, 0, sizeof expected.szAccount);
    std::memset(expected.szPassword, 0, sizeof expected.szPassword);
    GetParam().change(expected);
    PutFieldText(expected.szAccount, "admin");
    const auto request = EncodeSetRequest(expected);
    const camsim::SimCamera after = Camera(0);
    // The request must have the set request's full size and match the encoding byte for byte. The
    // simulator must also count no mismatched reserved bytes and exactly one accepted set.
    ASSERT_EQ(after.lastSetRequest.size(), SET_REQUEST_SIZE);
    EXPECT_EQ(std::memcmp(after.lastSetRequest.data(), request.data(), SET_REQUEST_SIZE), 0);
    EXPECT_EQ(after.reservedMismatches, 0u);
    EXPECT_EQ(after.setsAccepted, 1u);
    EXPECT_TRUE(Camera(1).lastSetRequest.empty());
}

// Dns2Cleared shows that an empty value is a change to an empty field. Name carries non-ASCII
// UTF-8 text through unchanged.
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
    // The first camera has password "secret" and is asked with "wrong". The second has no rights.
    // Each expects its own message and its own JSON result.
    const Case cases[] = {
        {{{"password", "secret"}}, "wrong", "the camera refused the account or password", "account-refused"},
        {{{"rights", "no"}}, "", "the account lacks the rights to change settings", "rights-missing"},
    };
    for (const Case& c : cases) {
        // A new simulator for each case. The previous one is stopped at the end of the loop body.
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
    // apply no makes the camera accept the request but keep its old settings.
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
    // None of the seven refusals sent a request to any camera.
    EXPECT_EQ(simulator->Counters().setRequests, 0u);

    // The same clash as the first case, with --force. The finding is still reported, but the
    // request is sent and the change confirmed.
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
    // No camera answers with this MAC, so the search ends without sending.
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
    // The camera never moves, so confirmation would last the whole 60-second wait. The stop comes
    // after 2.5 seconds, once the request has been accepted.
    StartCameras(1, {{"apply", "no"}});
    std::thread stopper([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        RaiseStop(stop);
    });
    const auto start = std::chrono::steady_clock::now();
    const CliRun run = Run(
        {"set", "--mac", kMac1, "--user", "admin", "--bind", "127.0.0.1", "--ip", "127.0.1.77", "--wait", "60"});
    stopper.join();
    // 130 is the exit code for a stopped command.
    EXPECT_EQ(run.exitCode, 130);
    EXPECT_NE(run.err.find("stopped while waiting after the camera accepted the change"), std::string::npos)
        << run.err;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));  // a hang, not a speed check
}

TEST_F(CliSetTest, BadCommandLinesAreRefusedBeforeSearching)
{
    // Usage errors in order: no --mac, a short MAC, no --user, no change, a short IP, an empty
    // mask, --dhcp yes, port "80a", an 80-character name, a name with a byte that is not valid
    // UTF-8, a 32-character user, --wait 0, --bind "here", and one-key-set given --ip.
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
    // No simulator is started, so each refusal happens before any search. Exit code 2 and the
    // usage text mark it as a usage error.
    for (const auto& args : cases) {
        const CliRun run = Run(args);
        EXPECT_EQ(run.exitCode, 2) << args.back();
        EXPECT_NE(run.err.find("usage: vistrel-cli"), std::string::npos) << run.err;
    }
}

// An adapter of this test's own for the address the search goes out from.
class FixtureAdapters final : public IAdapterReader {
public:
    explicit FixtureAdapters(std::string ip = "127.0.0.1", std::string mask = "255.255.0.0")
        : m_ip(std::move(ip)), m_mask(std::move(mask))
    {
    }
    // Appends one adapter, lan0, with the given address and mask and the gateway 127.0.0.254. The
    // One Key Set tests expect these values in the camera afterwards.
    bool ReadAdapters(std::vector<AdapterDetail>& adapters) override
    {
        AdapterDetail lan;
        lan.name = "lan0";
        lan.description = "lan0";
        lan.index = 2;
        lan.addressLength = 6;
        lan.ipv4 = {{m_ip, m_mask}};
        lan.gateways = {"127.0.0.254"};
        adapters.push_back(lan);
        return true;
    }
    // One DNS server. After One Key Set, it becomes the camera's Dns1 and Dns2 ends empty.
    bool ReadDnsServers(const AdapterDetail&, std::vector<std::string>& servers) override
    {
        servers = {"127.0.0.53"};
        return true;
    }

private:
    std::string m_ip;
    std::string m_mask;
};

// Uses EXPECT, so a parse failure is reported and the test goes on with a null value, whose
// members read as empty.
Json::Value ParseJson(const std::string& text)
{
    Json::Value value;
    std::istringstream in(text);
    EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &value, nullptr)) << text;
    return value;
}

TEST_F(CliSetTest, OneKeySetMovesTheCameraIntoTheAdaptersNetwork)
{
    StartCameras(1);
    FixtureAdapters adapters;
    std::ostringstream out;
    std::ostringstream err;
    // The adapter reader is passed in, so the camera's new settings come from FixtureAdapters
    // rather than this computer's adapters.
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
    // A camera taking its address from DHCP is refused by One Key Set.
    StartCameras(1, {{"dhcp", "yes"}});
    FixtureAdapters adapters;
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunOneKeySetWith({"--mac", kMac1, "--user", "admin", "--bind", "127.0.0.1"}, Input(), out, err,
                               &adapters),
              1);
    EXPECT_NE(err.str().find("takes its address from DHCP"), std::string::npos) << err.str();
    simulator->Stop();

    // A fresh camera, and no adapter reader. The bind address is then not found among any
    // adapters, and nothing is sent.
    StartCameras(1);
    err.str("");
    EXPECT_EQ(RunOneKeySetWith({"--mac", kMac1, "--user", "admin", "--bind", "127.0.0.1"}, Input(), out, err,
                               nullptr),
              1);
    EXPECT_NE(err.str().find("no network adapter has the address 127.0.0.1"), std::string::npos) << err.str();
    EXPECT_EQ(simulator->Counters().setRequests, 0u);
}

// Two devices answering with one MAC, as cloned or factory-default MACs do:
// a request to the MAC would change both, so it is refused naming both
// addresses; --at picks one and the request goes to that address alone.
TEST_F(CliSetTest, SharedMacIsRefusedUnlessAtPicksOne)
{
    StartCameras(3, {}, {{{"mac", kMac1}}});
    FixtureAdapters adapters("127.0.0.1", "255.0.0.0");
    const auto runSet = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = {"--mac", kMac1, "--user", "admin", "--bind", "127.0.0.1", "--json"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::ostringstream out;
        std::ostringstream err;
        const int code = RunSetWith(args, Input(), out, err, &adapters);
        return CliRun{code, out.str(), err.str()};
    };

    // --force does not lift the shared-MAC refusal.
    for (const auto& extra : {std::vector<std::string>{"--name", "Gate"},
                              std::vector<std::string>{"--name", "Gate", "--force"}}) {
        const CliRun refused = runSet(extra);
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_NE(refused.err.find("the MAC 02:56:53:00:00:01 answers from 127.0.1.1 and 127.0.1.2"),
                  std::string::npos)
            << refused.err;
        EXPECT_NE(refused.err.find("--at ADDR"), std::string::npos) << refused.err;
        EXPECT_EQ(ParseJson(refused.out)["result"].asString(), "refused");
    }
    EXPECT_EQ(simulator->Counters().setRequests, 0u);

    // --at picks camera 2's address. Only that camera may hear and apply the change.
    const CliRun picked = runSet({"--name", "Gate", "--at", "127.0.1.2"});
    ASSERT_EQ(picked.exitCode, 0) << picked.err;
    const Json::Value report = ParseJson(picked.out);
    EXPECT_EQ(report["result"].asString(), "confirmed");
    EXPECT_EQ(report["at"].asString(), "127.0.1.2");
    EXPECT_EQ(report["after"]["ip"].asString(), "127.0.1.2");
    EXPECT_EQ(FieldText(Camera(1).record.szName), "Gate");
    EXPECT_EQ(Camera(1).setsAccepted, 1u);
    EXPECT_EQ(FieldText(Camera(0).record.szName), "Camera 1") << "the other device was changed";
    EXPECT_TRUE(Camera(0).lastSetRequest.empty()) << "the other device heard the request";

    const CliRun nowhere = runSet({"--name", "Gate", "--at", "127.0.1.9"});
    EXPECT_EQ(nowhere.exitCode, 1);
    EXPECT_NE(nowhere.err.find("no camera with MAC 02:56:53:00:00:01 answered at 127.0.1.9"), std::string::npos)
        << nowhere.err;
}

// --at must name an address the request can reach directly; --force does
// not send a broadcast in its place.
TEST_F(CliSetTest, AtOutsideTheAdaptersSubnetIsRefusedEvenForced)
{
    StartCameras(2, {}, {{{"mac", kMac1}, {"ip", "10.0.0.5"}}});
    FixtureAdapters adapters("127.0.0.1", "255.0.0.0");
    std::ostringstream out;
    std::ostringstream err;
    const int code = RunSetWith({"--mac", kMac1, "--user", "admin", "--bind", "127.0.0.1", "--name", "Gate", "--at",
                                 "10.0.0.5", "--force"},
                                Input(), out, err, &adapters);
    EXPECT_EQ(code, 1);
    EXPECT_NE(err.str().find("--at 10.0.0.5 is outside the subnet of the adapter 127.0.0.1 mask 255.0.0.0"),
              std::string::npos)
        << err.str();
    EXPECT_EQ(simulator->Counters().setRequests, 0u);
}

// A camera that stays in DHCP mode ignores the address fields: the change
// is refused instead of being "confirmed" without happening.
TEST_F(CliSetTest, AddressOnADhcpCameraNeedsDhcpOff)
{
    StartCameras(1, {{"dhcp", "yes"}});
    // Each address option alone, with --force, is refused while the camera stays in DHCP mode.
    for (const auto& option : {"--ip", "--mask", "--gateway"}) {
        const std::string value = std::string(option) == "--mask" ? "255.255.0.0" : "127.0.1.77";
        const CliRun run = Run({"set", "--mac", kMac1, "--user", "admin", "--bind", "127.0.0.1", option, value,
                                "--force"});
        EXPECT_EQ(run.exitCode, 1) << option;
        EXPECT_NE(run.err.find("takes its address from DHCP and would ignore --ip, --mask and --gateway; add --dhcp "
                               "off"),
                  std::string::npos)
            << run.err;
    }
    EXPECT_EQ(simulator->Counters().setRequests, 0u);

    // Adding --dhcp off lets the same address through, and the camera ends with a fixed address.
    const CliRun fixed =
        Run({"set", "--mac", kMac1, "--user", "admin", "--bind", "127.0.0.1", "--ip", "127.0.1.77", "--dhcp", "off"});
    ASSERT_EQ(fixed.exitCode, 0) << fixed.err;
    EXPECT_EQ(FieldText(Camera(0).record.szIP), "127.0.1.77");
    EXPECT_EQ(Camera(0).record.byDhcp, 0);
}

// Addresses that cut the camera off its network are refused before sending.
TEST_F(CliSetTest, AddressesThatCutTheCameraOffAreRefused)
{
    struct Case {
        std::vector<std::string> options;
        const char* problem;
    };
    const Case cases[] = {
        {{"--ip", "127.0.1.255", "--mask", "255.255.255.0", "--gateway", "127.0.1.1"}, "address-is-broadcast"},
        {{"--ip", "127.0.1.0", "--mask", "255.255.255.0", "--gateway", "127.0.1.1"}, "address-is-network"},
        {{"--ip", "0.0.0.0", "--gateway", ""}, "address-reserved"},
        {{"--ip", "224.0.0.9", "--mask", "255.255.255.0", "--gateway", ""}, "address-reserved"},
        {{"--mask", "255.255.255.255", "--gateway", ""}, "mask-leaves-no-host"},
        {{"--gateway", "127.0.1.1"}, "gateway-is-address"},
    };
    StartCameras(1);
    for (const Case& c : cases) {
        std::vector<std::string> args = {"set", "--mac", kMac1, "--user", "admin", "--bind", "127.0.0.1", "--json"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const CliRun run = Run(args);
        EXPECT_EQ(run.exitCode, 1) << c.problem;
        const Json::Value report = ParseJson(run.out);
        EXPECT_EQ(report["result"].asString(), "refused") << c.problem;
        EXPECT_EQ(report["findings"][0]["problem"].asString(), c.problem) << run.out;
    }
    EXPECT_EQ(simulator->Counters().setRequests, 0u);
}

// One Key Set never proposes the subnet's broadcast or network address, nor
// one outside the adapter's subnet: computer and camera both ending in .254
// once gave .255.
TEST_F(CliSetTest, OneKeySetProposesAFreeHostOfTheSubnet)
{
    StartCameras(1, {{"ip", "127.0.1.254"}});
    FixtureAdapters adapters("127.0.0.254", "255.255.255.0");
    std::ostringstream out;
    std::ostringstream err;
    const int code = RunOneKeySetWith({"--mac", kMac1, "--user", "admin", "--bind", "127.0.0.254", "--json"},
                                      Input(), out, err, &adapters);
    ASSERT_EQ(code, 0) << err.str();
    const Json::Value report = ParseJson(out.str());
    EXPECT_EQ(report["proposal"].asString(), "next-free");
    const std::string ip(FieldText(Camera(0).record.szIP));
    EXPECT_EQ(ip.rfind("127.0.0.", 0), 0u) << ip;
    EXPECT_NE(ip, "127.0.0.255");
    EXPECT_NE(ip, "127.0.0.0");
    EXPECT_NE(ip, "127.0.0.254");
    EXPECT_EQ(report["after"]["ip"].asString(), ip);
}

TEST_F(CliSetTest, OneKeySetRefusesAFullSubnet)
{
    StartCameras(2, {{"ip", "127.0.1.9"}}, {{{"ip", "127.0.0.253"}}});
    FixtureAdapters adapters("127.0.0.254", "255.255.255.252");
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunOneKeySetWith({"--mac", kMac1, "--user", "admin", "--bind", "127.0.0.254"}, Input(), out, err,
                               &adapters),
              1);
    EXPECT_NE(err.str().find("no address of the subnet 127.0.0.254 mask 255.255.255.252 is free"), std::string::npos)
        << err.str();
    EXPECT_EQ(simulator->Counters().setRequests, 0u);
}

// Another host answering every set request with 0x8001 once turned an
// applied change into "account refused".
TEST_F(CliSetTest, SetRepliesFromOtherHostsAreIgnored)
{
    camsim::SimulatorOptions options;
    options.foreignSetReplier = "127.0.0.99";
    StartCameras(1, {}, {}, options);
    const CliRun run =
        Run({"set", "--mac", kMac1, "--user", "admin", "--bind", "127.0.0.1", "--ip", "127.0.1.77", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ParseJson(run.out)["result"].asString(), "confirmed");
    EXPECT_EQ(FieldText(Camera(0).record.szIP), "127.0.1.77");
}

// Ctrl-C while the other cameras are still heard, before anything left: the
// report says nothing was sent, and nothing was.
TEST_F(CliSetTest, StopBeforeTheRequestLeavesSendsNothing)
{
    StartCameras(1);
    // The stop comes after 300 ms, while the search is still listening, before any request goes
    // out.
    std::thread stopper([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        RaiseStop(stop);
    });
    const CliRun run =
        Run({"set", "--mac", kMac1, "--user", "admin", "--bind", "127.0.0.1", "--port", "8080", "--json"});
    stopper.join();
    EXPECT_EQ(run.exitCode, 130);
    EXPECT_NE(run.err.find("nothing was sent"), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("sent the new settings"), std::string::npos) << run.out;
    EXPECT_EQ(ParseJson(run.out)["result"].asString(), "stopped");
    // Waits a little longer, so a request sent late would still show up in the counters.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(simulator->Counters().setRequests, 0u);
    EXPECT_EQ(Camera(0).record.nHttpPort, 80);
}

// A failure before the search still prints the JSON object scripts read.
TEST_F(CliSetTest, JsonObjectEvenWhenNoAddressToSearchFrom)
{
    // The private network has no interface but loopback: no default address.
    const CliRun run = Run({"set", "--mac", kMac1, "--user", "admin", "--port", "81", "--json"});
    // No --bind is given, so the command needs a default address and finds none.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("no network interface with an IPv4 address; use --bind ADDR"), std::string::npos)
        << run.err;
    const Json::Value report = ParseJson(run.out);
    EXPECT_EQ(report["result"].asString(), "failed");
    EXPECT_EQ(report["mac"].asString(), kMac1);
}

}  // namespace
