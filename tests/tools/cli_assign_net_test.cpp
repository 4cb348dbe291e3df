// SPDX-License-Identifier: GPL-3.0-or-later
// vistrel-cli assign inside the private network, against simulated cameras
// that share one factory address: the plan, the run, the cameras that refuse
// or never move, and a stop.
#include <gtest/gtest.h>
#include <json/json.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "camera_setting.h"
#include "camera_simulator.h"
#include "cli.h"

namespace {

// The single address every simulated camera is given before a test; Address(k) still equal to it
// shows that camera k was never moved.
constexpr const char* kFactory = "127.0.9.9";

// Formats the MAC the tests expect of camera k: its last two bytes are k's high and low bytes, so
// Mac(9) ends "00:09" and Mac(300) ends "01:2c". An index with no simulated camera, such as 7 or
// 9, gives a MAC that nothing answers for.
std::string Mac(size_t k)
{
    char text[32];
    std::snprintf(text, sizeof text, "02:56:53:00:%02zx:%02zx", k >> 8, k & 0xFF);
    return text;
}

// Raises the stop request once the output carries a text, as Ctrl-C would at
// that moment.
class StopOnText : public std::stringbuf {
public:
    // Keeps a reference to the caller's flag, so the flag must outlive the buffer; in Assign both
    // live for the whole run. An empty text never raises the stop.
    StopOnText(std::atomic<bool>& stop, std::string text) : m_stop(stop), m_text(std::move(text)) {}

protected:
    // Runs only when the stream is flushed. It searches all the text written so far, so a text
    // split across several writes still matches. The search is skipped once the flag is already
    // set. Returning 0 reports every flush as done.
    int sync() override
    {
        if (!m_stop.load() && !m_text.empty() && str().find(m_text) != std::string::npos)
            RaiseStop(m_stop);
        return 0;
    }

private:
    std::atomic<bool>& m_stop;
    std::string m_text;
};

// What one Assign call yields: the exit code, the full standard output and error text, and the
// parsed JSON lines in output order.
struct AssignRun {
    int exitCode;
    std::string out;
    std::string err;
    std::vector<Json::Value> objects;  // one per --json line
};

class CliAssignTest : public testing::Test {
protected:
    // Cameras 1..count at the factory address; `settings` adds to camera K.
    void StartCameras(size_t count, const std::vector<std::pair<size_t, std::string>>& settings = {})
    {
        // Camera k sits at index k-1, so settings and the Address and SetRequests helpers index
        // with k-1. Each camera is first put on kFactory, so all of them share it.
        std::vector<camsim::SimCamera> cameras;
        for (size_t k = 1; k <= count; ++k) {
            cameras.push_back(camsim::DefaultCamera(k));
            std::string why;
            ASSERT_TRUE(camsim::ApplyCameraSetting(cameras.back(), "ip", kFactory, &why)) << why;
        }
        // Each setting is "key=value" split at its first '=', e.g. "password=secret" sets
        // "password" to "secret" on camera K; K must lie in 1..count.
        for (const auto& [k, setting] : settings) {
            const size_t equals = setting.find('=');
            std::string why;
            ASSERT_TRUE(camsim::ApplyCameraSetting(cameras[k - 1], setting.substr(0, equals),
                                                   setting.substr(equals + 1), &why))
                << why;
        }
        // The simulator is built only after every setting is applied, and the cameras are moved
        // into it; from here on they are read back through simulator->Cameras().
        simulator = std::make_unique<camsim::CameraSimulator>(std::move(cameras), camsim::SimulatorOptions{});
        std::string why;
        ASSERT_TRUE(simulator->Start(&why)) << why;
    }

    // Stops the simulator only when StartCameras created it, so a test that failed before any
    // camera started still tears down.
    void TearDown() override
    {
        if (simulator)
            simulator->Stop();
    }

    AssignRun Assign(const std::vector<std::string>& extra, const std::string& stopAt = {})
    {
        std::vector<std::string> args = {"assign", "--first", "127.0.5.1", "--mask", "255.255.255.0", "--gateway",
                                         "127.0.5.254", "--dns1", "127.0.5.254", "--dns2", "", "--bind", "127.0.0.1"};
        args.insert(args.end(), extra.begin(), extra.end());
        CliInput input;
        // The password comes from VISTREL_PASSWORD as an empty text, so no case needs --password;
        // any other variable reads as unset.
        input.env = [](const char* name) -> std::optional<std::string> {
            if (std::string(name) == "VISTREL_PASSWORD")
                return std::string();
            return std::nullopt;
        };
        // The same flag goes to the CLI and to the buffer, which is how stopAt turns into a stop
        // the command sees.
        input.stop = &stop;
        StopOnText buffer(stop, stopAt);
        std::ostream out(&buffer);
        std::ostringstream err;
        // The output is read back only after RunCli returns, when nothing more is written to the
        // buffer.
        AssignRun run{RunCli(args, input, out, err), buffer.str(), err.str(), {}};
        std::istringstream lines(run.out);
        // Only lines that start with '{' and parse as JSON become objects, so plain-text lines in
        // the same output are skipped and objects[i] is the i-th JSON line.
        for (std::string line; std::getline(lines, line);) {
            Json::Value value;
            std::istringstream in(line);
            if (!line.empty() && line.front() == '{' && Json::parseFromStream(Json::CharReaderBuilder(), in, &value, nullptr))
                run.objects.push_back(value);
        }
        return run;
    }

    // Gives "--mac Mac(k)" pairs for cameras 1..count in that order, e.g. Macs(2) is {"--mac",
    // Mac(1), "--mac", Mac(2)}.
    std::vector<std::string> Macs(size_t count)
    {
        std::vector<std::string> args;
        for (size_t k = 1; k <= count; ++k) {
            args.push_back("--mac");
            args.push_back(Mac(k));
        }
        return args;
    }

    // Both read the simulator's current state of camera k, counted from 1. SetRequests is the size
    // of the last set request the camera kept, and the tests take 0 to mean none reached it.
    std::string Address(size_t k) { return std::string(FieldText(simulator->Cameras().Get(k - 1).record.szIP)); }
    size_t SetRequests(size_t k) { return simulator->Cameras().Get(k - 1).lastSetRequest.size(); }

    std::unique_ptr<camsim::CameraSimulator> simulator;
    // Starts false in each test; Assign shares it between the CLI and StopOnText.
    std::atomic<bool> stop{false};
};

// Returns a with b appended; a is taken by value, so the caller's vector is left as it was.
std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(CliAssignTest, DryRunPrintsThePlanAndSendsNothing)
{
    StartCameras(3);
    // Camera 9 is not on the LAN.
    const AssignRun run = Assign(With(Macs(3), {"--mac", Mac(9), "--dry-run", "--json", "--order", "mac"}));
    EXPECT_EQ(run.exitCode, CLI_FAILED) << run.err;  // an absent camera
    // Three planned lines in MAC order, plus one for the absent camera, which comes last.
    ASSERT_EQ(run.objects.size(), 4u) << run.out;
    for (size_t k = 1; k <= 3; ++k) {
        EXPECT_EQ(run.objects[k - 1]["mac"].asString(), Mac(k));
        EXPECT_EQ(run.objects[k - 1]["from"].asString(), kFactory);
        EXPECT_EQ(run.objects[k - 1]["to"].asString(), "127.0.5." + std::to_string(k));
        // A dry run gives planned cameras no "result", and no set request reaches them.
        EXPECT_FALSE(run.objects[k - 1].isMember("result"));
        EXPECT_EQ(SetRequests(k), 0u);
        EXPECT_EQ(Address(k), kFactory);
    }
    EXPECT_EQ(run.objects[3]["result"].asString(), "absent");
    EXPECT_NE(run.err.find(Mac(9) + " did not answer"), std::string::npos) << run.err;
}

TEST_F(CliAssignTest, MovesEveryCameraOffTheSharedAddressAndConfirmsIt)
{
    StartCameras(12);
    // Twelve cameras with at most four at once; every one must end at its planned address with the
    // plan's mask and gateway.
    const AssignRun run = Assign(With(Macs(12), {"--user", "admin", "--parallel", "4", "--json"}));
    ASSERT_EQ(run.exitCode, CLI_OK) << run.err << run.out;
    ASSERT_EQ(run.objects.size(), 12u) << run.out;
    for (size_t k = 1; k <= 12; ++k) {
        const std::string planned = "127.0.5." + std::to_string(k);
        EXPECT_EQ(run.objects[k - 1]["result"].asString(), "confirmed") << run.out;
        EXPECT_EQ(run.objects[k - 1]["to"].asString(), planned);
        EXPECT_EQ(Address(k), planned);
        const DeviceRecord record = simulator->Cameras().Get(k - 1).record;
        EXPECT_EQ(FieldText(record.szMask), "255.255.255.0");
        EXPECT_EQ(FieldText(record.szGateway), "127.0.5.254");
    }

    // Run again: every camera is where the plan puts it, nothing is sent.
    const AssignRun again = Assign(With(Macs(12), {"--user", "admin"}));
    EXPECT_EQ(again.exitCode, CLI_OK) << again.err;
    // Cameras already at their planned address are reported "in-place", and none is "confirmed"
    // again.
    EXPECT_NE(again.out.find("in-place"), std::string::npos) << again.out;
    EXPECT_EQ(again.out.find("confirmed"), std::string::npos) << again.out;
}

TEST_F(CliAssignTest, RefusedAccountAndUnmovedCameraFailTheRun)
{
    // Camera 2 has another password; camera 3 accepts and keeps its settings.
    StartCameras(4, {{2, "password=secret"}, {3, "apply=no"}});
    const AssignRun run = Assign(With(Macs(4), {"--user", "admin", "--wait", "3", "--json"}));
    EXPECT_EQ(run.exitCode, CLI_FAILED) << run.err;
    ASSERT_EQ(run.objects.size(), 4u) << run.out;
    // Results follow camera order: camera 2's other password gives "refused", camera 3, which
    // keeps its settings, gives "not-confirmed", and cameras 1 and 4 move.
    const char* expected[] = {"confirmed", "refused", "not-confirmed", "confirmed"};
    for (size_t k = 1; k <= 4; ++k)
        EXPECT_EQ(run.objects[k - 1]["result"].asString(), expected[k - 1]) << Mac(k) << run.out;
    // Neither failed camera left the shared address.
    EXPECT_EQ(Address(2), kFactory);
    EXPECT_EQ(Address(3), kFactory);
}

TEST_F(CliAssignTest, RefusedPlanSendsNothing)
{
    StartCameras(3);
    // A /30 from .1 holds two hosts, one short for three cameras.
    const AssignRun run = Assign(With(Macs(3), {"--user", "admin", "--mask", "255.255.255.252", "--gateway", ""}));
    // A plan that cannot hold every camera is refused as a bad command line, with the shortfall in
    // the message, before anything is sent.
    EXPECT_EQ(run.exitCode, CLI_BAD_ARGUMENTS);
    EXPECT_NE(run.err.find("1 missing"), std::string::npos) << run.err;
    for (size_t k = 1; k <= 3; ++k)
        EXPECT_EQ(SetRequests(k), 0u);
}

TEST_F(CliAssignTest, StopBeforeSendingLeavesQueuedCamerasUntouched)
{
    StartCameras(5);
    // With one job at a time, the stop is raised at the first flushed output that says "sending
    // to", as if Ctrl-C came then.
    const AssignRun run = Assign(With(Macs(5), {"--user", "admin", "--parallel", "1"}), "sending to");
    EXPECT_EQ(run.exitCode, CLI_STOPPED) << run.err;
    size_t notSent = 0;
    // Counts each "not-sent" in the output; searching from pos + 1 finds the next one rather than
    // the same one again.
    for (size_t pos = run.out.find("not-sent"); pos != std::string::npos; pos = run.out.find("not-sent", pos + 1))
        ++notSent;
    // All five cameras are reported not sent; none got a set request or left the shared address.
    EXPECT_EQ(notSent, 5u) << run.out;
    for (size_t k = 1; k <= 5; ++k) {
        EXPECT_EQ(SetRequests(k), 0u);
        EXPECT_EQ(Address(k), kFactory);
    }
    EXPECT_NE(run.err.find("stopped"), std::string::npos) << run.err;
}

// A list that discover --json wrote: found by MAC; an entry that is not on
// the LAN is absent, reported where the list saw it.
TEST_F(CliAssignTest, TakesTheCamerasOfADiscoveryList)
{
    StartCameras(2);
    // mkstemp replaces the X's and creates the file; the descriptor is closed at once because the
    // list is written through an ofstream on the same path.
    char path[] = "/tmp/assign-list-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    std::ofstream(path) << "[{\"ip\": \"127.0.9.9\", \"port\": 80, \"mac\": \"" << Mac(2)
                        << "\", \"name\": \"Camera 2\"},\n"
                        << " {\"ip\": \"127.0.7.7\", \"port\": 80, \"mac\": \"" << Mac(7) << "\"}]\n";
    const AssignRun run = Assign({"--from", path, "--dry-run", "--json"});
    // The file is removed before the checks, so a failing ASSERT below leaves no file behind.
    std::remove(path);
    EXPECT_EQ(run.exitCode, CLI_FAILED) << run.err;
    ASSERT_EQ(run.objects.size(), 2u) << run.out;
    EXPECT_EQ(run.objects[0]["mac"].asString(), Mac(2));
    // Camera 2 is the only camera found, so it gets the first address.
    EXPECT_EQ(run.objects[0]["to"].asString(), "127.0.5.1");
    EXPECT_EQ(run.objects[1]["mac"].asString(), Mac(7));
    EXPECT_EQ(run.objects[1]["from"].asString(), "127.0.7.7");
    // The absent camera keeps the list's address as "from" and is given no planned address.
    EXPECT_TRUE(run.objects[1]["to"].isNull());
    EXPECT_EQ(run.objects[1]["result"].asString(), "absent");
}

// One refused command line: name becomes the test name, args follow "assign", and mentions must
// appear in the error text.
struct BadLine {
    const char* name;
    std::vector<std::string> args;
    const char* mentions;
};

class CliAssignBadLineTest : public testing::TestWithParam<BadLine> {};

// Refused before anything is searched or sent.
TEST_P(CliAssignBadLineTest, IsRefusedWithAReason)
{
    std::vector<std::string> args = {"assign"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    CliInput input;
    // No environment variable is set here, so no password comes from the environment.
    input.env = [](const char*) -> std::optional<std::string> { return std::nullopt; };
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunCli(args, input, out, err), CLI_BAD_ARGUMENTS);
    EXPECT_NE(err.str().find(GetParam().mentions), std::string::npos) << err.str();
    // Nothing reaches standard output when the line is refused.
    EXPECT_TRUE(out.str().empty()) << out.str();
}

// Same text as Mac(1); the MacTwice case names it again with '-' separators and expects that to
// count as the same camera.
const std::string kMac = "02:56:53:00:00:01";

// --parallel is refused at 0 and at 17, and an unknown option is echoed back in quotes.
INSTANTIATE_TEST_SUITE_P(
    Lines, CliAssignBadLineTest,
    testing::Values(
        BadLine{"NoCameras", {"--first", "10.0.0.5", "--user", "admin", "--password", ""}, "--from FILE or with --mac"},
        BadLine{"BothListAndMacs", {"--from", "x.json", "--mac", kMac, "--first", "10.0.0.5"}, "not both"},
        BadLine{"NoFirst", {"--mac", kMac, "--user", "admin", "--password", ""}, "--first is needed"},
        BadLine{"FirstNotAnAddress", {"--mac", kMac, "--first", "10.0.0"}, "--first needs"},
        BadLine{"BadMac", {"--mac", "02:56:53", "--first", "10.0.0.5"}, "--mac needs"},
        BadLine{"MacTwice", {"--mac", kMac, "--mac", "02-56-53-00-00-01", "--first", "10.0.0.5"}, "named twice"},
        BadLine{"BadOrder", {"--mac", kMac, "--first", "10.0.0.5", "--order", "name"}, "--order needs"},
        BadLine{"TooParallel", {"--mac", kMac, "--first", "10.0.0.5", "--parallel", "17"}, "--parallel needs"},
        BadLine{"NoParallel", {"--mac", kMac, "--first", "10.0.0.5", "--parallel", "0"}, "--parallel needs"},
        BadLine{"NoUser", {"--mac", kMac, "--first", "10.0.0.5", "--password", ""}, "--user is needed"},
        BadLine{"MissingList", {"--from", "/nonexistent/cameras.json", "--first", "10.0.0.5"}, "cameras.json"},
        BadLine{"UnknownOption", {"--mac", kMac, "--first", "10.0.0.5", "--force"}, "unknown option '--force'"}),
    [](const testing::TestParamInfo<BadLine>& info) { return std::string(info.param.name); });

}  // namespace
