// SPDX-License-Identifier: GPL-3.0-or-later
// vistrel-cli discover --onvif on a mixed site inside the private network:
// native cameras, ONVIF cameras and one camera that answers both searches at
// one address; the listing, its JSON and the watch's ONVIF events.
#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <future>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "camera_simulator.h"
#include "cli.h"
#include "common/parsed_json.h"
#include "discover_command.h"
#include "onvif_responder.h"
#include "support/scaled_clock.h"

namespace {

using namespace std::chrono_literals;

struct CliRun {
    int code;
    std::string out;
    std::string err;
};

// Puts "discover" in front of the given options and runs the CLI in-process with the two-stream
// overload, so each test passes only the subcommand's own options and reads back the exit code and
// both captured streams.
CliRun Discover(const std::vector<std::string>& args)
{
    std::ostringstream out;
    std::ostringstream err;
    std::vector<std::string> all = {"discover"};
    all.insert(all.end(), args.begin(), args.end());
    const int code = RunCli(all, out, err);
    return {code, out.str(), err.str()};
}

// Splits on newlines with getline, so a trailing newline adds no empty last element and empty text
// gives an empty vector; the line counts asserted below rely on this.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Shortens the responder's reboot time to 300 ms and leaves every other option at its default; the
// leave tests use the same options.
camsim::OnvifResponderOptions FastReboot()
{
    camsim::OnvifResponderOptions options;
    options.rebootTime = 300ms;
    return options;
}

// Native camera 1 at 127.0.1.1; native camera 2 moved to the first ONVIF
// camera's address (one camera answering both); ONVIF cameras at 127.0.0.50
// to 127.0.0.52.
class MixedSite : public testing::Test {
protected:
    // Builds the site described above and starts both servers; a failed start stops the test here
    // with the reason the server gave.
    void SetUp() override
    {
        std::vector<camsim::SimCamera> natives = {camsim::DefaultCamera(1), camsim::DefaultCamera(2)};
        m_onvif = camsim::MakeOnvifCameras(3);
        // The renamed camera is the one the text listing checks by name ("Gate North").
        m_onvif[1].name = "Gate North";
        // Writing ONVIF camera 0's address into native camera 2's record makes one address answer
        // both the native and the ONVIF search, the case that must come out as one paired native
        // entry.
        PutFieldText(natives[1].record.szIP, m_onvif[0].ip);
        m_natives = natives;
        m_simulator = std::make_unique<camsim::CameraSimulator>(natives, camsim::SimulatorOptions{});
        std::string why;
        ASSERT_TRUE(m_simulator->Start(&why)) << why;
        m_responder = std::make_unique<camsim::OnvifResponder>(m_onvif, FastReboot());
        ASSERT_TRUE(m_responder->Start(&why)) << why;
    }
    // Each server is stopped only if it was created, because a failed ASSERT in SetUp can return
    // before the responder or the simulator exists.
    void TearDown() override
    {
        if (m_responder)
            m_responder->Stop();
        if (m_simulator)
            m_simulator->Stop();
    }

    std::vector<camsim::SimCamera> m_natives;
    std::vector<camsim::OnvifSimCamera> m_onvif;
    std::unique_ptr<camsim::CameraSimulator> m_simulator;
    std::unique_ptr<camsim::OnvifResponder> m_responder;
};

TEST_F(MixedSite, JsonHasOneObjectPerCameraAndPairsTheOneAnsweringBoth)
{
    const CliRun run = Discover({"--onvif", "--json", "--bind", "127.0.0.1", "--seconds", "2"});
    ASSERT_EQ(run.code, CLI_OK) << run.err;
    const Json::Value list = ParsedJson(run.out);
    ASSERT_TRUE(list.isArray()) << run.out;

    // The onvif index is read for native rows only when paired is true, so the -1 of the unpaired
    // native row is never used as an index.
    struct Expected {
        std::string ip;
        std::string protocol;
        int onvif;  // index into m_onvif of the endpoint shown, -1 for none
        bool paired;
    };
    // Four rows for five answering servers: native camera 2 and ONVIF camera 0 share an address
    // and must merge into the second row, native with ONVIF 0 paired.
    const std::vector<Expected> table = {
        {"127.0.1.1", "native", -1, false},
        {m_onvif[0].ip, "native", 0, true},
        {m_onvif[1].ip, "onvif", 1, false},
        {m_onvif[2].ip, "onvif", 2, false},
    };
    std::map<std::string, Json::Value> byIp;
    // The duplicate check runs before the insert; together with the size check below it proves
    // there is exactly one object per address.
    for (const Json::Value& camera : list) {
        EXPECT_EQ(byIp.count(camera["ip"].asString()), 0u) << "listed twice: " << camera["ip"].asString();
        byIp[camera["ip"].asString()] = camera;
    }
    EXPECT_EQ(list.size(), table.size()) << run.out;
    for (const Expected& e : table) {
        SCOPED_TRACE(e.ip);
        ASSERT_EQ(byIp.count(e.ip), 1u) << run.out;
        const Json::Value& camera = byIp[e.ip];
        EXPECT_EQ(camera["protocol"].asString(), e.protocol);
        EXPECT_FALSE(camera.isMember("conflicts")) << "a camera answering both is no conflict";
        // Native rows are checked for their MAC and pairing only; continue skips the ONVIF-only
        // fields.
        if (e.protocol == "native") {
            EXPECT_TRUE(camera.isMember("mac"));
            EXPECT_EQ(camera.isMember("onvif"), e.paired);
            if (e.paired) {
                EXPECT_EQ(camera["onvif"]["endpoint"].asString(), m_onvif[e.onvif].endpoint);
                ASSERT_TRUE(camera["onvif"]["xaddrs"].isArray());
                EXPECT_EQ(camera["onvif"]["xaddrs"][0].asString(), m_onvif[e.onvif].XAddr());
            }
            continue;
        }
        // Only the ONVIF rows, with index 1 or 2, reach this line, so the cast never sees -1.
        const camsim::OnvifSimCamera& sim = m_onvif[static_cast<size_t>(e.onvif)];
        EXPECT_EQ(camera["mode"].asString(), "ONVIF");
        EXPECT_EQ(camera["name"].asString(), sim.name);
        EXPECT_EQ(camera["hardware"].asString(), sim.hardware);
        EXPECT_EQ(camera["port"].asInt(), sim.port);
        EXPECT_EQ(camera["endpoint"].asString(), sim.endpoint);
        ASSERT_TRUE(camera["xaddrs"].isArray());
        ASSERT_EQ(camera["xaddrs"].size(), 1u);
        EXPECT_EQ(camera["xaddrs"][0].asString(), sim.XAddr());
        ASSERT_TRUE(camera["scopes"].isArray());
        bool named = false;
        for (const Json::Value& scope : camera["scopes"])
            named = named || scope.asString().rfind("onvif://www.onvif.org/name/", 0) == 0;
        EXPECT_TRUE(named) << camera;
    }
}

TEST_F(MixedSite, TextListsOnvifCamerasAfterTheNativeOnes)
{
    const CliRun run = Discover({"--onvif", "--bind", "127.0.0.1", "--seconds", "2"});
    ASSERT_EQ(run.code, CLI_OK) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    // Two native lines, then the two cameras that answered only ONVIF; the camera answering both
    // is not listed a second time.
    ASSERT_EQ(lines.size(), 4u) << run.out;
    // ONVIF lines put "-" in the last three columns and show port 8000.
    EXPECT_EQ(lines[2], "ONVIF\tGate North\t" + m_onvif[1].ip + "\t8000\t-\t-\t-");
    EXPECT_EQ(lines[3], "ONVIF\t" + m_onvif[2].name + "\t" + m_onvif[2].ip + "\t8000\t-\t-\t-");
}

// Without --onvif nothing is probed and the native objects only gain their protocol.
TEST_F(MixedSite, WithoutOnvifOnlyNativeCamerasAreListed)
{
    const CliRun run = Discover({"--json", "--bind", "127.0.0.1", "--seconds", "2"});
    ASSERT_EQ(run.code, CLI_OK) << run.err;
    const Json::Value list = ParsedJson(run.out);
    ASSERT_EQ(list.size(), 2u) << run.out;
    for (const Json::Value& camera : list) {
        EXPECT_EQ(camera["protocol"].asString(), "native");
        EXPECT_FALSE(camera.isMember("onvif"));
    }
    // A responder that answered no probe shows that discover without --onvif sent none.
    EXPECT_EQ(m_responder->ProbesAnswered(), 0u);
}

// Every camera appears once: the one answering both searches as its native
// camera, whichever answer came first.
TEST_F(MixedSite, WatchReportsEachCameraOnceWithItsProtocol)
{
    CliInput input;
    std::ostringstream out;
    std::ostringstream err;
    ScaledClock clock{5};
    // The scaled clock and 300 ms match the leave test below, whose comment gives the probe and
    // refresh timing.
    const int code = RunDiscoverWithClock({"--watch", "--onvif", "--json", "--bind", "127.0.0.1", "--seconds", "3"},
                                          input, out, err, clock, 300ms);
    ASSERT_EQ(code, CLI_OK) << err.str();
    const std::map<std::string, std::string> expected = {
        {"127.0.1.1", "native"}, {m_onvif[0].ip, "native"}, {m_onvif[1].ip, "onvif"}, {m_onvif[2].ip, "onvif"}};
    std::map<std::string, std::string> appeared;
    for (const std::string& line : Lines(out.str())) {
        const Json::Value event = ParsedJson(line);
        ASSERT_EQ(event["event"].asString(), "appeared") << line;
        EXPECT_EQ(appeared.count(event["ip"].asString()), 0u) << "twice: " << line;
        appeared[event["ip"].asString()] = event["protocol"].asString();
        // No event may carry ONVIF camera 0's endpoint, so the shared address never appears as a
        // separate ONVIF camera.
        EXPECT_NE(event["endpoint"].asString(), m_onvif[0].endpoint) << line;
    }
    EXPECT_EQ(appeared, expected) << out.str();
}

// How an ONVIF camera goes away: with a Bye, or silently (two probes unanswered).
struct LeaveCase {
    const char* name;
    bool bye;
};

// Lets gtest print a parameter by its name instead of its raw bytes.
void PrintTo(const LeaveCase& c, std::ostream* os)
{
    *os << c.name;
}

class OnvifWatchLeave : public testing::TestWithParam<LeaveCase> {};

TEST_P(OnvifWatchLeave, CameraAppearsThenLeaves)
{
    std::vector<camsim::OnvifSimCamera> cameras = camsim::MakeOnvifCameras(1);
    camsim::OnvifResponder responder(cameras, FastReboot());
    std::string why;
    ASSERT_TRUE(responder.Start(&why)) << why;

    CliInput input;
    std::ostringstream out;
    std::ostringstream err;
    // Probes every 300 ms: a silent camera leaves within about a second. The
    // native list refreshes every 800 ms; ONVIF cameras wait for its first.
    ScaledClock clock{5};
    // The watch runs on its own thread while this thread changes the responder; out and err are
    // read only after get() has joined it.
    auto watch = std::async(std::launch::async, [&] {
        return RunDiscoverWithClock({"--watch", "--onvif", "--json", "--bind", "127.0.0.1", "--seconds", "4"}, input,
                                    out, err, clock, 300ms);
    });
    // 1.5 s is enough time for the camera to appear before it goes away.
    std::this_thread::sleep_for(1500ms);
    // Stop covers the Bye case; SetSilent keeps the responder running but unanswering, which is
    // the silent case.
    if (GetParam().bye)
        responder.Stop();
    else
        responder.SetSilent(true);
    // get() waits for the watch to end after its 4 seconds.
    ASSERT_EQ(watch.get(), CLI_OK) << err.str();
    // In the silent case the responder is still running at this point, so it is stopped here.
    responder.Stop();

    const std::vector<std::string> lines = Lines(out.str());
    // Exactly one appeared event and one left event, in that order, with no duplicates.
    ASSERT_EQ(lines.size(), 2u) << out.str();
    const Json::Value appeared = ParsedJson(lines[0]);
    const Json::Value left = ParsedJson(lines[1]);
    EXPECT_EQ(appeared["event"].asString(), "appeared");
    EXPECT_EQ(left["event"].asString(), "left");
    for (const Json::Value& event : {appeared, left}) {
        EXPECT_EQ(event["protocol"].asString(), "onvif");
        EXPECT_EQ(event["endpoint"].asString(), cameras[0].endpoint);
        EXPECT_EQ(event["ip"].asString(), cameras[0].ip);
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, OnvifWatchLeave, testing::Values(LeaveCase{"Bye", true}, LeaveCase{"Silence", false}),
                         [](const testing::TestParamInfo<LeaveCase>& info) { return info.param.name; });

}  // namespace
