// SPDX-License-Identifier: GPL-3.0-or-later
// vistrel-cli discover and adapters, inside the private network (discover
// against simulated cameras).
#include <gtest/gtest.h>
#include <json/json.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "camera_simulator.h"
#include "cli.h"
#include "common/failing_thread_starts.h"
#include "discovery/discovery_codec.h"
#include "discovery/find_h264_cam.h"

namespace {

struct CliRun {
    int exitCode;
    std::string out;
    std::string err;
};

// Calls RunCli in-process with string streams rather than starting a separate program, so the tool
// runs in the test's own network namespace and its full output can be checked once RunCli returns.
CliRun RunTool(const std::vector<std::string>& args)
{
    std::ostringstream out;
    std::ostringstream err;
    const int code = RunCli(args, out, err);
    return {code, out.str(), err.str()};
}

// Each test gets a fresh simulator. TearDown stops it only when StartCameras ran, so tests that
// never start cameras leave the pointer null and skip the stop.
class CliDiscoverTest : public testing::Test {
protected:
    void StartCameras(std::vector<camsim::SimCamera> cameras)
    {
        // Replaces any earlier simulator with one using default options. The cameras are moved in,
        // so callers keep their own copy to read the expected MACs from.
        simulator = std::make_unique<camsim::CameraSimulator>(std::move(cameras), camsim::SimulatorOptions{});
        std::string why;
        // why holds the simulator's own reason for a failed start and is printed with the failed
        // assertion.
        ASSERT_TRUE(simulator->Start(&why)) << why;
    }

    void TearDown() override
    {
        if (simulator)
            simulator->Stop();
    }

    std::unique_ptr<camsim::CameraSimulator> simulator;
};

// Names and texts are camera input: whatever bytes a camera sends, the output
// must stay valid JSON with every field in place.
TEST_F(CliDiscoverTest, JsonListsEveryCameraOnceWithHostileTextsEscaped)
{
    std::vector<camsim::SimCamera> cameras = {camsim::DefaultCamera(1), camsim::DefaultCamera(2),
                                              camsim::DefaultCamera(3)};
    // A non-ASCII UTF-8 name must come back byte for byte in the JSON.
    PutFieldText(cameras[0].record.szName, "Kamera Süd 北门");
    PutFieldText(cameras[0].record.szVersion, "48.53.210.12");
    cameras[0].record.byDhcp = 1;
    // Holds a quote, a backslash, control characters and the bytes 0xFF 0xFE, which are not valid
    // UTF-8. The expectation below shows that escapes round-trip, while each invalid byte comes
    // back as U+FFFD (EF BF BD).
    PutFieldText(cameras[1].record.szName, "quote\" back\\ tab\t \x01 bad\xff\xfe end");
    // Fills the whole name field with no NUL. The expected 80 'N's show the name is cut at the
    // field's size.
    std::memset(cameras[2].record.szName, 'N', sizeof cameras[2].record.szName);  // no terminator
    // Copies seven characters plus their terminator into the extra block; the JSON member
    // ddns_password must read them back.
    std::memcpy(cameras[2].record.extra + DDNS_PASSWORD_OFFSET, "ddns-pw", 8);
    StartCameras(cameras);

    // Three seconds lets the search repeat, so every camera answers more than once and the
    // duplicates must be merged.
    const CliRun run = RunTool({"discover", "--bind", "127.0.0.1", "--seconds", "3", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    Json::Value list;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(run.out);
    ASSERT_TRUE(Json::parseFromStream(builder, in, &list, &errors)) << errors << "\n" << run.out;
    ASSERT_TRUE(list.isArray());
    ASSERT_EQ(list.size(), 3u) << "the worker searches more than once; each camera must still be listed once";

    // Rows come out in camera order here, so list[0] is camera 1.
    const Json::Value& first = list[0];
    for (const char* key : {"protocol", "mode", "name", "ip", "port", "mac", "mask", "gateway", "dns1", "dns2", "uid",
                            "version",
                            "dhcp", "ddns_password"})
        EXPECT_TRUE(first.isMember(key)) << key;
    EXPECT_EQ(first["name"].asString(), "Kamera Süd 北门");
    EXPECT_EQ(first["mode"].asString(), "C");
    // As the expectations in this file show, DefaultCamera(n) answers at 127.0.1.n.
    EXPECT_EQ(first["ip"].asString(), "127.0.1.1");
    EXPECT_EQ(first["mac"].asString(), MacText(cameras[0].record));
    EXPECT_EQ(first["port"].asInt(), cameras[0].record.nHttpPort);
    // byDhcp set to 1 above becomes JSON true.
    EXPECT_TRUE(first["dhcp"].asBool());
    EXPECT_EQ(list[1]["name"].asString(), "quote\" back\\ tab\t \x01 bad\xEF\xBF\xBD\xEF\xBF\xBD end");
    EXPECT_EQ(list[2]["name"].asString(), std::string(80, 'N'));
    EXPECT_EQ(list[2]["ddns_password"].asString(), "ddns-pw");
}

TEST_F(CliDiscoverTest, TextOutputHasOneLinePerCamera)
{
    StartCameras({camsim::DefaultCamera(1), camsim::DefaultCamera(2)});
    const CliRun run = RunTool({"discover", "--bind", "127.0.0.1", "--seconds", "1"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::istringstream lines(run.out);
    std::vector<std::string> got;
    for (std::string line; std::getline(lines, line);)
        got.push_back(line);
    ASSERT_EQ(got.size(), 2u) << run.out;
    // Text rows are tab-separated and start with the name, then the address.
    EXPECT_NE(got[0].find("Camera 1\t127.0.1.1\t"), std::string::npos) << got[0];
    EXPECT_NE(got[1].find(MacText(camsim::DefaultCamera(2).record)), std::string::npos) << got[1];
}

// Cameras that cannot be told apart on the wire are marked in both outputs,
// each naming the other party: cameras 1 and 2 share a MAC, camera 4 answers
// at camera 3's address with its own MAC.
TEST_F(CliDiscoverTest, ConflictsAreMarkedAndNameTheOtherParty)
{
    std::vector<camsim::SimCamera> cameras = {camsim::DefaultCamera(1), camsim::DefaultCamera(2),
                                              camsim::DefaultCamera(3), camsim::DefaultCamera(4),
                                              camsim::DefaultCamera(5)};
    // Cameras 1 and 2 now share camera 1's MAC.
    std::memcpy(cameras[1].record.byMac, cameras[0].record.byMac, sizeof cameras[0].record.byMac);
    // Camera 4 reports camera 3's address while keeping its own MAC, so two rows appear at
    // 127.0.1.3.
    PutFieldText(cameras[3].record.szIP, "127.0.1.3");
    StartCameras(cameras);
    const std::string mac1 = MacText(cameras[0].record);
    const std::string mac3 = MacText(cameras[2].record);
    const std::string mac4 = MacText(cameras[3].record);

    const CliRun json = RunTool({"discover", "--bind", "127.0.0.1", "--seconds", "1", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    Json::Value list;
    std::istringstream in(json.out);
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &list, nullptr)) << json.out;
    ASSERT_EQ(list.size(), 5u) << json.out;
    // Rows are keyed by IP and MAC together, because neither one alone is unique in this set.
    std::map<std::string, std::string> conflictsByRow;  // "ip mac" -> "kind mac ip; ..."
    for (const Json::Value& camera : list) {
        std::string text;
        // A row without conflicts yields a null value; iterating it does nothing and leaves text
        // empty.
        for (const Json::Value& c : camera["conflicts"])
            text += c["kind"].asString() + " " + c["mac"].asString() + " " + c["ip"].asString() + ";";
        conflictsByRow[camera["ip"].asString() + " " + camera["mac"].asString()] = text;
    }
    EXPECT_EQ(conflictsByRow["127.0.1.1 " + mac1], "mac " + mac1 + " 127.0.1.2;");
    EXPECT_EQ(conflictsByRow["127.0.1.2 " + mac1], "mac " + mac1 + " 127.0.1.1;");
    EXPECT_EQ(conflictsByRow["127.0.1.3 " + mac3], "ip " + mac4 + " 127.0.1.3;");
    EXPECT_EQ(conflictsByRow["127.0.1.3 " + mac4], "ip " + mac3 + " 127.0.1.3;");
    EXPECT_EQ(conflictsByRow["127.0.1.5 " + MacText(cameras[4].record)], "");
    // A camera without conflicts must lack the member altogether, not carry an empty array.
    for (const Json::Value& camera : list) {
        if (camera["ip"].asString() == "127.0.1.5") {
            EXPECT_FALSE(camera.isMember("conflicts")) << "a camera without conflicts carries the member";
        }
    }

    const CliRun plain = RunTool({"discover", "--bind", "127.0.0.1", "--seconds", "1"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    std::istringstream lines(plain.out);
    std::vector<std::string> got;
    for (std::string line; std::getline(lines, line);)
        got.push_back(line);
    // Five camera rows plus one summary line after them.
    ASSERT_EQ(got.size(), 6u) << plain.out;
    size_t marked = 0;
    for (size_t i = 0; i < 5; ++i) {
        // A marked row ends with a tab followed by "!".
        const bool isMarked = got[i].size() >= 2 && got[i].compare(got[i].size() - 2, 2, "\t!") == 0;
        marked += isMarked ? 1 : 0;
        // Every row except camera 5's, the only one free of conflicts, must be marked.
        EXPECT_EQ(isMarked, got[i].find("127.0.1.5") == std::string::npos) << got[i];
    }
    EXPECT_EQ(marked, 4u);
    // The summary counts the four cameras in the two conflicting pairs.
    EXPECT_EQ(got[5].rfind("! 4 cameras are in conflict", 0), 0u) << got[5];
}

TEST_F(CliDiscoverTest, ExportWritesTheListInTheExportFormat)
{
    StartCameras({camsim::DefaultCamera(1), camsim::DefaultCamera(2)});
    const std::string path = testing::TempDir() + "cli-ipcam.txt";
    const CliRun run = RunTool({"discover", "--bind", "127.0.0.1", "--seconds", "1", "--export", path});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    // Fixed-width columns padded with spaces: 8 for the number, 8 for the mode, 20 for the name
    // ("Camera 1" plus 12 spaces), 20 for the IP, 8 for the port and 20 for the MAC (17 characters
    // plus 3). Each line ends in CRLF, which the binary read above keeps.
    const std::string expected = "1       C       Camera 1            127.0.1.1           80      02:56:53:00:00:01   \r\n"
                                 "2       T       Camera 2            127.0.1.2           80      02:56:53:00:00:02   \r\n";
    EXPECT_EQ(content.str(), expected);
    std::remove(path.c_str());
}

TEST_F(CliDiscoverTest, ExportToAnUnwritablePlaceFailsWithExitCode1)
{
    StartCameras({camsim::DefaultCamera(1)});
    const CliRun run =
        RunTool({"discover", "--bind", "127.0.0.1", "--seconds", "1", "--export", "/nonexistent-dir/ipcam.txt"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("cannot write the camera list to /nonexistent-dir/ipcam.txt"), std::string::npos)
        << run.err;
}

// The private network has only loopback until the test adds a pair of
// virtual adapters.
TEST(CliAdapters, ListsAdaptersAsThePanelShowsThemOrAsJson)
{
    // With only loopback present, the text form fails with exit 1 and a message, while the JSON
    // form succeeds with an empty array.
    CliRun run = RunTool({"adapters"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("No network card information"), std::string::npos) << run.err;
    run = RunTool({"adapters", "--json"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "[]\n");

    // Only vst-e gets an address, a link-up and a default route. Its peer vst-f stays down without
    // an address, which is why exactly one adapter is expected below.
    ASSERT_EQ(std::system("ip link add vst-e type veth peer name vst-f && ip link set vst-e address 02:00:00:00:00:0e && "
                          "ip addr add 198.51.100.30/24 dev vst-e && ip link set vst-e up && "
                          "ip route add default via 198.51.100.1 dev vst-e"),
              0);
    run = RunTool({"adapters"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.rfind("Network Adapter: vst-e", 0), 0u) << run.out;
    // The /24 prefix is shown as a dotted mask, and the gateway comes from the default route added
    // above.
    EXPECT_NE(run.out.find("\nIP: 198.51.100.30\nSub Mask: 255.255.255.0\nGateway: 198.51.100.1\n"), std::string::npos)
        << run.out;

    run = RunTool({"adapters", "--json"});
    ASSERT_EQ(run.exitCode, 0);
    Json::Value list;
    std::istringstream in(run.out);
    std::string errors;
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &list, &errors)) << errors;
    ASSERT_EQ(list.size(), 1u);
    // In JSON the MAC is upper-case hex without separators.
    EXPECT_EQ(list[0]["mac"].asString(), "02000000000E");
    EXPECT_EQ(list[0]["ip"].asString(), "198.51.100.30");
    EXPECT_EQ(list[0]["gateway"].asString(), "198.51.100.1");
    for (const char* key : {"description", "mask", "dns1", "dns2"})
        EXPECT_TRUE(list[0][key].isString()) << key;
    // Deleting one end of a veth pair removes its peer too.
    EXPECT_EQ(std::system("ip link del vst-e"), 0);
}

// Any host on the LAN can send a set reply with the right magic and any result
// code to the program's port. None of them may end the run, pass for a socket
// failure or add a camera.
TEST_F(CliDiscoverTest, SetRepliesFromAnyHostNeitherEndTheRunNorAddRows)
{
    StartCameras({camsim::DefaultCamera(1), camsim::DefaultCamera(2), camsim::DefaultCamera(3)});
    std::atomic<bool> stop{false};
    std::thread rogue([&] {
        // The socket is left unbound, so the kernel picks its source port. The replies come from a
        // host that was never asked anything.
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        // Aims at the port the tool itself listens on during discovery.
        to.sin_port = htons(DISCOVERY_LOCAL_PORT);
        inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        while (!stop) {
            // Mixes the known set result codes with out-of-range values. Each round sends all
            // twelve and then sleeps 50 ms, so the three-second run receives many rounds.
            for (const int32_t code : {0, 1, 2, 3, 4, 5, 0x7FFF, SET_OK, SET_ERR_AUTH, SET_ERR_RIGHTS, 0x8003, -1}) {
                // Only the header and the result field are filled in; every other byte stays zero.
                std::vector<uint8_t> reply(SET_REPLY_SIZE, 0);
                const uint8_t header[] = {0x44, 0x48, 0x02, 0x08};
                std::memcpy(reply.data(), header, 4);
                // The code is copied in host byte order.
                std::memcpy(reply.data() + SET_RESULT_OFFSET, &code, 4);
                sendto(fd, reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        close(fd);
    });
    const CliRun run = RunTool({"discover", "--bind", "127.0.0.1", "--seconds", "3", "--json"});
    // The thread is stopped and joined before any ASSERT can return early. Leaving this function
    // with a joinable std::thread would call std::terminate.
    stop = true;
    rogue.join();

    ASSERT_EQ(run.exitCode, 0) << run.err;
    Json::Value list;
    std::istringstream in(run.out);
    std::string errors;
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &list, &errors)) << errors << run.out;
    ASSERT_EQ(list.size(), 3u) << run.out;
    for (Json::ArrayIndex i = 0; i < list.size(); ++i)
        EXPECT_EQ(list[i]["ip"].asString(), "127.0.1." + std::to_string(i + 1));
}

TEST(CliDiscover, ThreadsThatCannotStartFailWithExitCode1AndAMessage)
{
    CliRun run;
    {
        // Thread starts fail only while this guard is in scope, which covers just the RunTool
        // call. The checks after the block run without it.
        FailingThreadStarts noThreads;
        run = RunTool({"discover", "--bind", "127.0.0.1", "--seconds", "1"});
    }
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("cannot start the receive thread"), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty());
}

TEST(CliDiscover, AnAddressThatCannotBeBoundFailsWithExitCode1)
{
    // The address belongs to no local adapter, so binding fails and nothing is printed to out.
    const CliRun run = RunTool({"discover", "--bind", "10.99.99.99", "--seconds", "2"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("cannot open the discovery socket on 10.99.99.99"), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty());
}

TEST(CliArguments, BadArgumentsFailWithExitCode2AndAMessage)
{
    // The cases cover no arguments, an unknown command, a missing value, a zero, negative,
    // non-numeric or oversized --seconds, an incomplete address or a host name for --bind, unknown
    // options, and --watch combined with --export or with zero seconds.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"discover-all"},
        {"discover", "--seconds"},
        {"discover", "--seconds", "0"},
        {"discover", "--seconds", "-3"},
        {"discover", "--seconds", "2x"},
        {"discover", "--seconds", "99999999999"},
        {"discover", "--bind", "192.168.1"},
        {"discover", "--bind", "camera.local"},
        {"discover", "--verbose"},
        {"discover", "--export"},
        {"discover", "--watch", "--export", "ipcam.txt"},
        {"discover", "--watch", "--seconds", "0"},
        {"adapters", "--all"},
    };
    for (const auto& args : cases) {
        const CliRun run = RunTool(args);
        // The joined arguments label whichever case fails.
        std::string joined;
        for (const auto& a : args)
            joined += a + " ";
        EXPECT_EQ(run.exitCode, 2) << joined;
        EXPECT_FALSE(run.err.empty()) << joined;
        EXPECT_TRUE(run.out.empty()) << joined;
    }
}

}  // namespace
