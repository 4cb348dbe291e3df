// SPDX-License-Identifier: GPL-3.0-or-later
// vistrel-cli discover without --bind inside the private network: every
// adapter that is up is searched, each camera listed with its adapter.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <iostream>
#include <json/json.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <future>
#include <map>
#include <set>
#include <mutex>
#include <streambuf>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli.h"
#include "common/line_sink.h"
#include "common/parsed_json.h"
#include "discover_command.h"
#include "discovery/camera_network.h"
#include "hearing_adapter.h"
#include "onvif_responder.h"
#include "onvif_sim_camera.h"
#include "support/scaled_clock.h"

namespace {

struct CliRun {
    int exitCode;
    std::string out;
    std::string err;
};

CliRun RunTool(const std::vector<std::string>& args)
{
    std::ostringstream out;
    std::ostringstream err;
    const int code = RunCli(args, out, err);
    return {code, out.str(), err.str()};
}

TEST(CliEveryAdapter, WithoutAnAdapterUpItFailsSayingWhy)
{
    const CliRun run = RunTool({"discover", "--seconds", "1"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("no network adapter is up with an IPv4 address"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}

// A bridge made first (as a container engine's is), then two camera
// networks: one camera answers by broadcast, the other directly.
TEST(CliEveryAdapter, ListsTheCamerasOfEveryAdapterWithTheirAdapter)
{
    CameraNetwork east("vse", "10.31.0.1", "10.31.0.20", 0x31, true);
    CameraNetwork west("vsw", "10.32.0.1", "10.32.0.20", 0x32, false);
    ASSERT_TRUE(east.Ready());
    ASSERT_TRUE(west.Ready());
    ASSERT_EQ(std::system("ip link add vsbr type bridge && ip addr add 172.17.0.1/16 dev vsbr && ip link set vsbr up"),
              0);
    // An adapter that is down is not searched.
    ASSERT_EQ(std::system("ip link add vsd type veth peer name vsdc && ip addr add 10.33.0.1/24 dev vsd"), 0);

    CliRun run = RunTool({"discover", "--seconds", "2", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Json::Value list;
    std::istringstream in(run.out);
    std::string errors;
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &list, &errors)) << errors << run.out;
    std::map<std::string, std::string> adapterOf;
    for (const Json::Value& camera : list)
        adapterOf[camera["ip"].asString()] = camera["adapter"].asString();
    EXPECT_EQ(adapterOf, (std::map<std::string, std::string>{{"10.31.0.20", "vse"}, {"10.32.0.20", "vsw"}}))
        << run.out;

    run = RunTool({"discover", "--seconds", "2"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("\t10.31.0.20\t"), std::string::npos) << run.out;
    std::istringstream lines(run.out);
    int listed = 0;
    for (std::string line; std::getline(lines, line); ++listed) {
        const std::string last = line.substr(line.rfind('\t') + 1);
        EXPECT_EQ(last, line.find("10.31.0.20") != std::string::npos ? "vse" : "vsw") << line;
    }
    EXPECT_EQ(listed, 2);

    // --bind keeps the search to that adapter, and the listing as before.
    run = RunTool({"discover", "--bind", "10.32.0.1", "--seconds", "2"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.find("10.31.0.20"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("10.32.0.20"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("vsw"), std::string::npos) << run.out;
    EXPECT_EQ(std::system("ip link del vsbr && ip link del vsd"), 0);
}

// A command given a MAC without --bind works through the adapter that hears
// the camera: here the second one made, after a bridge and another camera
// network; a MAC nobody answers for is not found on any adapter.
TEST(CliEveryAdapter, CommandsByMacUseTheAdapterThatHearsTheCamera)
{
    CameraNetwork east("vse", "10.31.0.1", "10.31.0.20", 0x31, true);
    CameraNetwork west("vsw", "10.32.0.1", "10.32.0.20", 0x32, false);
    ASSERT_TRUE(east.Ready());
    ASSERT_TRUE(west.Ready());
    CliInput input;
    struct Case {
        const char* mac;
        HearingResult::Kind kind;
        const char* adapter;
        const char* ip;
    };
    const Case cases[] = {
        {"02:00:00:00:00:32", HearingResult::Kind::Heard, "vsw", "10.32.0.1"},
        {"02:00:00:00:00:31", HearingResult::Kind::Heard, "vse", "10.31.0.1"},
        {"02:00:00:00:00:99", HearingResult::Kind::NotHeard, "", ""},
    };
    for (const Case& c : cases) {
        const HearingResult result = FindHearingAdapter(c.mac, 2, input);
        EXPECT_EQ(result.kind, c.kind) << c.mac;
        EXPECT_EQ(result.adapter.name, c.adapter) << c.mac;
        EXPECT_EQ(result.adapter.ip, c.ip) << c.mac;
    }

    // set finds the camera through the second adapter and sends to it there
    // (this simple camera does not answer a set request, and keeps its
    // address); a MAC no adapter hears is not found, with nothing sent.
    CliRun run = RunTool({"set", "--mac", "02:00:00:00:00:32", "--user", "admin", "--password", "x", "--ip",
                          "10.32.0.77", "--wait", "1"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("no answer to the set request, and the camera still answers as 10.32.0.20"),
              std::string::npos)
        << run.err;
    run = RunTool({"set", "--mac", "02:00:00:00:00:99", "--user", "admin", "--password", "x", "--ip", "10.32.0.77"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("answered on any adapter"), std::string::npos) << run.err;
}

std::string WriteList(const std::string& name, const std::string& text)
{
    const std::string path = testing::TempDir() + name;
    std::ofstream(path) << text;
    return path;
}

// assign and upgrade --from search from the adapter the list names, looked
// up by name now; an adapter that is gone ends the command before anything
// is sent.
TEST(CliEveryAdapter, ListFilesAreWorkedThroughTheirAdapter)
{
    CameraNetwork east("vse", "10.31.0.1", "10.31.0.20", 0x31, true);
    CameraNetwork west("vsw", "10.32.0.1", "10.32.0.20", 0x32, false);
    ASSERT_TRUE(east.Ready());
    ASSERT_TRUE(west.Ready());
    const std::string entry = R"({"protocol": "native", "ip": "10.32.0.20", "port": 80, "mac": "02:00:00:00:00:32", )"
                              R"("dhcp": true, "adapter": ")";
    const std::string onWest = WriteList("west.json", "[" + entry + "vsw\"}]");
    const std::string onGone = WriteList("gone.json", "[" + entry + "vsgone\"}]");
    const std::vector<std::string> assign = {"assign", "--first", "10.32.0.50", "--user", "admin", "--password", "x",
                                             "--wait", "1", "--from"};

    // Found through vsw and sent there (this simple camera does not answer
    // the set request): had the search gone out elsewhere, it would not be found.
    std::vector<std::string> args = assign;
    args.push_back(onWest);
    CliRun run = RunTool(args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.out.find("searching from 10.32.0.1 for 1 cameras"), std::string::npos) << run.out << run.err;
    EXPECT_EQ(run.out.find("not-found"), std::string::npos) << run.out << run.err;

    struct Case {
        std::vector<std::string> args;
        const char* command;
    };
    const Case gone[] = {
        {assign, "assign"},
        {{"upgrade", "--user", "admin", "--password", "x", "--smart", "--from"}, "upgrade"},
    };
    for (const Case& c : gone) {
        args = c.args;
        args.push_back(onGone);
        run = RunTool(args);
        EXPECT_EQ(run.exitCode, 1) << c.command << run.err;
        EXPECT_NE(run.err.find("on adapter vsgone, which is not up with an IPv4 address now"), std::string::npos)
            << c.command << run.err;
        EXPECT_NE(run.err.find("nothing was sent"), std::string::npos) << c.command << run.err;
    }
}

// Both ends of a veth pair in this namespace: adapter (hostIp) and its peer
// adapter + "c", which holds the ONVIF cameras' addresses. The peer takes
// packets whose source is a local address, as a camera's own network would.
// The peer is searched too, being up in this namespace; made second, it comes
// after adapter in the system's order, so the cameras, on both subnets, are
// listed on adapter (the first that heard them).
bool MakeOnvifNetwork(const std::string& adapter, const std::string& hostIp, const std::vector<std::string>& cameraIps)
{
    const std::string peer = adapter + "c";
    std::string command = "ip link add " + peer + " type veth peer name " + adapter + " && ip addr add " + hostIp +
                          "/24 dev " + adapter + " && sysctl -qw net.ipv4.conf." + peer +
                          ".accept_local=1 net.ipv4.conf." + peer + ".rp_filter=0 net.ipv4.conf.all.rp_filter=0";
    for (const std::string& ip : cameraIps)
        command += " && ip addr add " + ip + "/24 dev " + peer;
    command += " && ip link set " + adapter + " up && ip link set " + peer + " up";
    return std::system(command.c_str()) == 0;
}

// discover --onvif without --bind probes every adapter: the ONVIF cameras
// behind one adapter are listed once each, with that adapter, next to the
// native camera behind another.
TEST(CliEveryAdapter, OnvifCamerasAreListedWithTheAdapterTheyAnsweredOn)
{
    CameraNetwork west("vsw", "10.32.0.1", "10.32.0.20", 0x32, false);
    ASSERT_TRUE(west.Ready());
    std::vector<camsim::OnvifSimCamera> cameras = camsim::MakeOnvifCameras(2);
    cameras[0].ip = "10.41.0.50";
    cameras[1].ip = "10.41.0.51";
    ASSERT_TRUE(MakeOnvifNetwork("vso", "10.41.0.1", {"10.41.0.2", "10.41.0.50", "10.41.0.51"}));
    camsim::OnvifResponderOptions options;
    ASSERT_EQ(inet_pton(AF_INET, "10.41.0.2", &options.adapter), 1);
    camsim::OnvifResponder responder(cameras, options);
    std::string why;
    ASSERT_TRUE(responder.Start(&why)) << why;

    CliRun run = RunTool({"discover", "--onvif", "--seconds", "2", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Json::Value list;
    std::istringstream in(run.out);
    std::string errors;
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &list, &errors)) << errors << run.out;
    std::map<std::string, std::string> found;  // "protocol ip" -> adapter
    for (const Json::Value& camera : list)
        found[camera["protocol"].asString() + " " + camera["ip"].asString()] = camera["adapter"].asString();
    EXPECT_EQ(found, (std::map<std::string, std::string>{{"native 10.32.0.20", "vsw"},
                                                         {"onvif 10.41.0.50", "vso"},
                                                         {"onvif 10.41.0.51", "vso"}}))
        << run.out << run.err;

    run = RunTool({"discover", "--onvif", "--seconds", "2"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::istringstream lines(run.out);
    std::vector<std::string> listed;
    for (std::string line; std::getline(lines, line);)
        listed.push_back(line);
    ASSERT_EQ(listed.size(), 3u) << run.out;
    EXPECT_EQ(listed[1], "ONVIF\tONVIF Camera 1\t10.41.0.50\t8000\t-\t-\t-\tvso");
    EXPECT_EQ(listed[2], "ONVIF\tONVIF Camera 2\t10.41.0.51\t8000\t-\t-\t-\tvso");

    // The watch probes every adapter too; a camera whose announcements reach
    // both of them appears once.
    std::ostringstream events;
    std::ostringstream err;
    CliInput input;
    ASSERT_EQ(RunDiscoverWithClock({"--watch", "--onvif", "--json", "--seconds", "3"}, input, events, err,
                                   SystemClock(), std::chrono::milliseconds(1000)),
              0)
        << err.str();
    std::multiset<std::string> appeared;
    std::istringstream eventLines(events.str());
    for (std::string line; std::getline(eventLines, line);) {
        const Json::Value event = ParsedJson(line);
        if (event["event"].asString() == "appeared")
            appeared.insert(event["protocol"].asString() + " " + event["ip"].asString());
    }
    EXPECT_EQ(appeared, (std::multiset<std::string>{"native 10.32.0.20", "onvif 10.41.0.50", "onvif 10.41.0.51"}))
        << events.str() << err.str();
    responder.Stop();
    EXPECT_EQ(std::system("ip link del vso"), 0);
}

// "adapter-up vse 10.31.0.1", "appeared 10.31.0.20", "left 10.31.0.20".
std::string Summary(const std::string& line)
{
    const Json::Value event = ParsedJson(line);
    const std::string kind = event["event"].asString();
    if (kind.rfind("adapter-", 0) == 0)
        return kind + " " + event["adapter"].asString() + " " + event["ip"].asString();
    return kind + " " + event["ip"].asString();
}

// The watch follows an adapter plugged in while it runs, its address
// vanishing (the camera leaves when it ages out) and coming back.
TEST(CliEveryAdapter, WatchFollowsAdaptersAsTheyComeAndGo)
{
    ScaledClock clock{5};  // searches every 400 ms: a camera ages out within about 2 s
    LineSink sink;
    std::ostream out(&sink);
    std::ostringstream err;
    std::atomic<bool> stop{false};
    CliInput input;
    input.stop = &stop;
    auto run = std::async(std::launch::async, [&] { return RunDiscoverWithClock({"--watch", "--json"}, input, out, err, clock); });

    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(sink.WaitForLines(1, std::chrono::milliseconds(0)).empty()) << "loopback is not searched";
    auto east = std::make_unique<CameraNetwork>("vse", "10.31.0.1", "10.31.0.20", 0x31, true);
    ASSERT_TRUE(east->Ready());
    std::vector<std::string> lines = sink.WaitForLines(2);
    ASSERT_EQ(lines.size(), 2u) << err.str();
    EXPECT_EQ(Summary(lines[0]), "adapter-up vse 10.31.0.1");
    EXPECT_EQ(Summary(lines[1]), "appeared 10.31.0.20");
    EXPECT_EQ(ParsedJson(lines[0])["time"].asString().size(), 29u);

    ASSERT_EQ(std::system("ip addr del 10.31.0.1/24 dev vse"), 0);
    lines = sink.WaitForLines(4);
    ASSERT_EQ(lines.size(), 4u) << err.str();
    EXPECT_EQ(Summary(lines[2]), "adapter-down vse 10.31.0.1");
    EXPECT_EQ(Summary(lines[3]), "left 10.31.0.20");

    ASSERT_EQ(std::system("ip addr add 10.31.0.1/24 dev vse"), 0);
    lines = sink.WaitForLines(6);
    ASSERT_EQ(lines.size(), 6u) << err.str();
    EXPECT_EQ(Summary(lines[4]), "adapter-up vse 10.31.0.1");
    EXPECT_EQ(Summary(lines[5]), "appeared 10.31.0.20");

    RaiseStop(stop);
    ASSERT_EQ(run.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(run.get(), CLI_STOPPED);
    EXPECT_NE(err.str().find("waiting for one"), std::string::npos) << err.str();
}

}  // namespace
