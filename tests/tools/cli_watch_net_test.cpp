// SPDX-License-Identifier: GPL-3.0-or-later
// vistrel-cli discover --watch and the stop request, inside the private
// network against simulated cameras that change while the command runs.
#include <gtest/gtest.h>
#include <json/json.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "camera_simulator.h"
#include "cli.h"
#include "common/line_sink.h"
#include "common/parsed_json.h"
#include "discover_command.h"
#include "support/scaled_clock.h"

namespace {

using namespace std::chrono_literals;

// "2026-12-12T18:50:50.049+01:00": '9' stands for any digit, '+' for either sign.
bool IsTimeStamp(const std::string& text)
{
    const std::string shape = "9999-99-99T99:99:99.999+99:99";
    if (text.size() != shape.size())
        return false;
    for (size_t i = 0; i < shape.size(); ++i) {
        const char c = text[i];
        const bool fits = shape[i] == '9'   ? (c >= '0' && c <= '9')
                          : shape[i] == '+' ? (c == '+' || c == '-')
                                            : c == shape[i];
        if (!fits)
            return false;
    }
    return true;
}

// A run of the command on its own thread, with a stop request of its own.
class WatchRun {
public:
    WatchRun(std::vector<std::string> args, IClock& clock)
    {
        m_input.stop = &m_stop;
        m_result = std::async(std::launch::async, [this, args = std::move(args), &clock] {
            return RunDiscoverWithClock(args, m_input, m_out, m_err, clock);
        });
    }
    ~WatchRun()
    {
        RaiseStop(m_stop);
        if (m_result.valid())
            m_result.wait();
    }

    std::vector<std::string> WaitForLines(size_t count, std::chrono::milliseconds timeout = 10s)
    {
        return m_sink.WaitForLines(count, timeout);
    }

    // Raises the stop request; the exit code once the command has ended, or -1
    // when it did not end within a time no stop should take.
    int Stop()
    {
        RaiseStop(m_stop);
        return End();
    }
    // The exit code once the command has ended by itself, or -1 when it hangs.
    int End()
    {
        if (m_result.wait_for(5s) != std::future_status::ready)
            return -1;
        return m_result.get();
    }
    std::string Err() const { return m_err.str(); }

private:
    LineSink m_sink;
    std::ostream m_out{&m_sink};
    std::ostringstream m_err;
    std::atomic<bool> m_stop{false};
    CliInput m_input;
    std::future<int> m_result;
};

class CliWatchTest : public testing::Test {
protected:
    void StartCameras(std::vector<camsim::SimCamera> cameras)
    {
        if (simulator)
            simulator->Stop();
        simulator = std::make_unique<camsim::CameraSimulator>(std::move(cameras), camsim::SimulatorOptions{});
        std::string why;
        ASSERT_TRUE(simulator->Start(&why)) << why;
    }

    void ChangeCamera(size_t i, const std::function<void(DeviceRecord&)>& change)
    {
        simulator->Cameras().Locked([&](std::vector<camsim::SimCamera>& cameras) { change(cameras[i].record); });
    }

    void TearDown() override
    {
        if (simulator)
            simulator->Stop();
    }

    std::unique_ptr<camsim::CameraSimulator> simulator;
    // The worker searches every 400 ms and refreshes every 800 ms instead of
    // 2 and 4 s, so a camera ages out within about 2 s.
    ScaledClock clock{5};
};

// The whole life of two cameras: both appear; one changes its name and
// version, then moves (one change, not a leave and an appearance); the other
// is unplugged and leaves. Nothing else is reported, and a stop ends the watch.
TEST_F(CliWatchTest, ReportsAppearChangeMoveAndLeaveInOrder)
{
    StartCameras({camsim::DefaultCamera(1), camsim::DefaultCamera(2)});
    const std::string mac1 = MacText(camsim::DefaultCamera(1).record);
    const std::string mac2 = MacText(camsim::DefaultCamera(2).record);
    WatchRun run({"--watch", "--json", "--bind", "127.0.0.1"}, clock);

    std::vector<std::string> lines = run.WaitForLines(2);
    ASSERT_EQ(lines.size(), 2u) << run.Err();
    std::set<std::string> appeared;
    for (const std::string& line : lines) {
        const Json::Value event = ParsedJson(line);
        EXPECT_EQ(event["event"].asString(), "appeared") << line;
        EXPECT_TRUE(IsTimeStamp(event["time"].asString())) << line;
        appeared.insert(event["mac"].asString());
    }
    EXPECT_EQ(appeared, (std::set<std::string>{mac1, mac2}));

    ChangeCamera(0, [](DeviceRecord& r) {
        PutFieldText(r.szName, "Gate \"north\"");
        PutFieldText(r.szVersion, "48.53.210.99");
    });
    lines = run.WaitForLines(3);
    ASSERT_EQ(lines.size(), 3u) << run.Err();
    Json::Value event = ParsedJson(lines[2]);
    EXPECT_EQ(event["event"].asString(), "changed");
    EXPECT_EQ(event["mac"].asString(), mac1);
    EXPECT_EQ(event["name"].asString(), "Gate \"north\"");
    EXPECT_EQ(event["version"].asString(), "48.53.210.99");
    EXPECT_EQ(event["changed"].toStyledString(), ParsedJson(R"(["name", "version"])").toStyledString());
    EXPECT_EQ(event["old"]["name"].asString(), "Camera 1");
    EXPECT_EQ(event["old"]["version"].asString(), FieldText(camsim::DefaultCamera(1).record.szVersion));

    ChangeCamera(0, [](DeviceRecord& r) { PutFieldText(r.szIP, "127.0.5.5"); });
    lines = run.WaitForLines(4);
    ASSERT_EQ(lines.size(), 4u) << run.Err();
    event = ParsedJson(lines[3]);
    EXPECT_EQ(event["event"].asString(), "changed") << lines[3];
    EXPECT_EQ(event["mac"].asString(), mac1);
    EXPECT_EQ(event["ip"].asString(), "127.0.5.5");
    EXPECT_EQ(event["changed"].toStyledString(), ParsedJson(R"(["ip"])").toStyledString());
    EXPECT_EQ(event["old"]["ip"].asString(), "127.0.1.1");

    // Camera 2 is unplugged: the simulator comes back with camera 1 alone.
    camsim::SimCamera moved = simulator->Cameras().Get(0);
    StartCameras({moved});
    lines = run.WaitForLines(5);
    ASSERT_EQ(lines.size(), 5u) << run.Err();
    event = ParsedJson(lines[4]);
    EXPECT_EQ(event["event"].asString(), "left") << lines[4];
    EXPECT_EQ(event["mac"].asString(), mac2);
    EXPECT_EQ(event["ip"].asString(), "127.0.1.2");

    // A few more refreshes bring nothing new.
    EXPECT_EQ(run.WaitForLines(6, 2s).size(), 5u);
    EXPECT_EQ(run.Stop(), CLI_STOPPED) << "-1: the watch did not end within 5 s of the stop request";
    EXPECT_NE(run.Err().find("stopped with 1 camera on the LAN"), std::string::npos) << run.Err();
}

// Two devices taking one MAC is reported as a conflict for each, naming the
// other's address, and cleared once one of them stops answering with it.
TEST_F(CliWatchTest, ReportsConflictsAsTheyStartAndClear)
{
    StartCameras({camsim::DefaultCamera(1), camsim::DefaultCamera(2)});
    const DeviceRecord camera1 = camsim::DefaultCamera(1).record;
    const DeviceRecord camera2 = camsim::DefaultCamera(2).record;
    const std::string mac1 = MacText(camera1);
    WatchRun run({"--watch", "--json", "--bind", "127.0.0.1"}, clock);
    ASSERT_EQ(run.WaitForLines(2).size(), 2u) << run.Err();

    // MAC conflict events of one kind, as "ip conflict-kind conflict-mac conflict-ip".
    const auto eventsOf = [&](const std::string& kind, size_t count) {
        std::set<std::string> found;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (found.size() < count && std::chrono::steady_clock::now() < deadline) {
            found.clear();
            for (const std::string& line : run.WaitForLines(1000, 200ms)) {
                const Json::Value event = ParsedJson(line);
                // The switch itself briefly shows 127.0.1.2 answered by two MACs.
                if (event["event"].asString() == kind && event["conflict"]["kind"].asString() == "mac")
                    found.insert(event["ip"].asString() + " " + event["conflict"]["kind"].asString() + " " +
                                 event["conflict"]["mac"].asString() + " " + event["conflict"]["ip"].asString());
            }
        }
        return found;
    };

    ChangeCamera(1, [&](DeviceRecord& r) { std::memcpy(r.byMac, camera1.byMac, sizeof r.byMac); });
    EXPECT_EQ(eventsOf("conflict", 2), (std::set<std::string>{"127.0.1.1 mac " + mac1 + " 127.0.1.2",
                                                              "127.0.1.2 mac " + mac1 + " 127.0.1.1"}));
    ChangeCamera(1, [&](DeviceRecord& r) { std::memcpy(r.byMac, camera2.byMac, sizeof r.byMac); });
    EXPECT_EQ(eventsOf("conflict-cleared", 2), (std::set<std::string>{"127.0.1.1 mac " + mac1 + " 127.0.1.2",
                                                                      "127.0.1.2 mac " + mac1 + " 127.0.1.1"}));
    EXPECT_EQ(run.Stop(), CLI_STOPPED);
}

// --seconds ends a watch by itself (exit 0); without --json the events are
// tab-separated lines with the listing's columns.
TEST_F(CliWatchTest, SecondsEndTheWatchWithTextLines)
{
    StartCameras({camsim::DefaultCamera(1), camsim::DefaultCamera(2)});
    std::ostringstream out;
    std::ostringstream err;
    CliInput input;
    const int code = RunDiscoverWithClock({"--watch", "--seconds", "1", "--bind", "127.0.0.1"}, input,
                                          out, err, clock);
    ASSERT_EQ(code, CLI_OK) << err.str();
    std::istringstream text(out.str());
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u) << out.str();
    for (size_t i = 0; i < lines.size(); ++i) {
        const size_t tab = lines[i].find('\t');
        ASSERT_NE(tab, std::string::npos) << lines[i];
        EXPECT_TRUE(IsTimeStamp(lines[i].substr(0, tab))) << lines[i];
        const DeviceRecord& r = camsim::DefaultCamera(i + 1).record;
        EXPECT_EQ(lines[i].substr(tab), "\tappeared\t" + std::string(ModeText(ClassifyFamily(FieldText(r.szVersion)))) +
                                            "\tCamera " + std::to_string(i + 1) + "\t127.0.1." + std::to_string(i + 1) +
                                            "\t80\t" + MacText(r) + "\t" + std::string(FieldText(r.szVersion)) +
                                            "\tfixed");
    }
}

// The bound address vanishes for a while (a DHCP renewal, a power-cycled
// switch): the watch says so once and runs on; the camera leaves when it ages
// out and appears again once the address is back.
TEST_F(CliWatchTest, RunsThroughItsAddressVanishingForAWhile)
{
    ASSERT_EQ(std::system("ip addr add 10.77.0.1/32 dev lo"), 0);
    StartCameras({camsim::DefaultCamera(1)});
    const std::string mac = MacText(camsim::DefaultCamera(1).record);
    WatchRun run({"--watch", "--json", "--bind", "10.77.0.1"}, clock);
    std::vector<std::string> lines = run.WaitForLines(1);
    ASSERT_EQ(lines.size(), 1u) << run.Err();
    EXPECT_EQ(ParsedJson(lines[0])["event"].asString(), "appeared");

    ASSERT_EQ(std::system("ip addr del 10.77.0.1/32 dev lo"), 0);
    lines = run.WaitForLines(2);
    ASSERT_EQ(lines.size(), 2u) << run.Err();
    EXPECT_EQ(ParsedJson(lines[1])["event"].asString(), "left") << lines[1];
    EXPECT_EQ(ParsedJson(lines[1])["mac"].asString(), mac);
    std::this_thread::sleep_for(1s);  // a few more searches while the address is gone

    ASSERT_EQ(std::system("ip addr add 10.77.0.1/32 dev lo"), 0);
    lines = run.WaitForLines(3);
    ASSERT_EQ(lines.size(), 3u) << run.Err();
    EXPECT_EQ(ParsedJson(lines[2])["event"].asString(), "appeared") << lines[2];
    EXPECT_EQ(ParsedJson(lines[2])["mac"].asString(), mac);
    EXPECT_EQ(run.Stop(), CLI_STOPPED);
    const std::string err = run.Err();
    const std::string said = "cannot send the search request from 10.77.0.1";
    EXPECT_NE(err.find(said), std::string::npos) << err;
    EXPECT_EQ(err.find(said), err.rfind(said)) << "said once: " << err;
    EXPECT_EQ(err.find("cannot open"), std::string::npos) << err;
    EXPECT_EQ(std::system("ip addr del 10.77.0.1/32 dev lo"), 0);
}

TEST_F(CliWatchTest, AnAddressThatCannotBeBoundEndsTheWatchWithExitCode1)
{
    WatchRun run({"--watch", "--bind", "10.99.99.99"}, clock);
    EXPECT_EQ(run.End(), CLI_FAILED);
    EXPECT_NE(run.Err().find("cannot open the discovery socket on 10.99.99.99"), std::string::npos) << run.Err();
    EXPECT_TRUE(run.WaitForLines(0).empty());
}

// Events that cannot be written (a full disk, a closed file) end the watch
// as a failure instead of running on with nobody told.
TEST_F(CliWatchTest, OutputThatCannotBeWrittenEndsTheWatchWithExitCode1)
{
    StartCameras({camsim::DefaultCamera(1)});
    std::ostream broken(nullptr);
    std::ostringstream err;
    CliInput input;
    const int code = RunDiscoverWithClock({"--watch", "--seconds", "5", "--bind", "127.0.0.1"}, input, broken, err,
                                          clock);
    EXPECT_EQ(code, CLI_FAILED);
    EXPECT_NE(err.str().find("cannot write the events"), std::string::npos) << err.str();
}

// Before the stop request, plain discover ran its whole time even after
// Ctrl-C; now it ends at once and lists what it found so far.
TEST_F(CliWatchTest, PlainDiscoverEndsEarlyOnStopAndListsWhatItFound)
{
    StartCameras({camsim::DefaultCamera(1), camsim::DefaultCamera(2)});
    std::atomic<bool> stop{false};
    CliInput input;
    input.stop = &stop;
    std::ostringstream out;
    std::ostringstream err;
    const auto started = std::chrono::steady_clock::now();
    auto result = std::async(std::launch::async, [&] {
        return RunCli({"discover", "--seconds", "600", "--json", "--bind", "127.0.0.1"}, input, out, err);
    });
    std::this_thread::sleep_for(1s);  // the first search goes out at once
    RaiseStop(stop);
    ASSERT_EQ(result.wait_for(10s), std::future_status::ready) << "discover did not end after the stop request";
    EXPECT_LT(std::chrono::steady_clock::now() - started, 60s);
    EXPECT_EQ(result.get(), CLI_OK) << err.str();
    const Json::Value list = ParsedJson(out.str());
    ASSERT_EQ(list.size(), 2u) << out.str();
    EXPECT_EQ(list[0]["ip"].asString(), "127.0.1.1");
    EXPECT_EQ(list[1]["ip"].asString(), "127.0.1.2");
}

}  // namespace
