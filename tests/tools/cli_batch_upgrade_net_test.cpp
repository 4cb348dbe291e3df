// SPDX-License-Identifier: GPL-3.0-or-later
// vistrel-cli upgrade with several cameras, run in-process against simulated
// cameras on a clock faster than real time, and once as a real process that
// gets Ctrl-C. Cameras K listen on 127.0.1.K:80.
#include <gtest/gtest.h>
#include <json/json.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "camera_output.h"
#include "cgi/web_sim.h"
#include "cli.h"
#include "discovery/find_h264_cam.h"
#include "support/scaled_clock.h"
#include "upgrade_command.h"

namespace {

using Args = std::vector<std::string>;
using namespace std::chrono_literals;

// The exit code of one upgrade run and everything it wrote to standard output and error.
struct Outcome {
    int code;
    std::string out;
    std::string err;
};

// Output that a test thread may read while the command still writes it.
class SharedText : public std::streambuf {
public:
    // Returns a copy taken under the lock, so a reader never sees a string that is being appended
    // to.
    std::string Text()
    {
        std::lock_guard lock(m_lock);
        return m_text;
    }

protected:
    // With no put area set, every character and every block written reaches overflow or xsputn,
    // and both append under the same lock. That is what lets WaitForParts read the text from
    // another thread while the command writes.
    int overflow(int c) override
    {
        // eof is not data and is not stored; returning c tells the stream the write succeeded.
        if (c != traits_type::eof()) {
            std::lock_guard lock(m_lock);
            m_text.push_back(static_cast<char>(c));
        }
        return c;
    }
    // Takes a whole block in one locked append, so a line written in one call appears at once to a
    // reader.
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        std::lock_guard lock(m_lock);
        m_text.append(s, static_cast<size_t>(n));
        return n;
    }

private:
    std::mutex m_lock;
    std::string m_text;
};

// Runs the upgrade command in-process on the given clock, with an empty standard input and no
// environment variables. Output goes to shared when one is given, so a test thread can watch it
// during the run, and otherwise to a local buffer. stop may be null, and then none is passed on.
Outcome Upgrade(const Args& args, IClock& clock, const std::atomic<bool>* stop = nullptr, SharedText* shared = nullptr)
{
    std::istringstream in;
    CliInput input;
    input.in = &in;
    input.env = [](const char*) -> std::optional<std::string> { return std::nullopt; };
    input.stop = stop;
    SharedText own;
    std::ostream out(shared ? shared : &own);
    std::ostringstream err;
    const int code = RunUpgradeWithClock(args, input, out, err, clock);
    return {code, (shared ? shared : &own)->Text(), err.str()};
}

std::string Ip(size_t k)
{
    return "127.0.1." + std::to_string(k);
}

// --ip for cameras 1..count, the account, then more.
Args ForCameras(size_t count, Args more)
{
    Args args;
    for (size_t k = 1; k <= count; ++k)
        args.insert(args.end(), {"--ip", Ip(k)});
    // Every camera takes the account admin with an empty password.
    args.insert(args.end(), {"--user", "admin", "--password", ""});
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The summary row of the camera at address ("" when there is none).
std::string RowAt(const std::string& out, const std::string& address)
{
    const size_t table = out.rfind("\ncamera ");
    if (table == std::string::npos)
        return "";
    // The row is matched by its start. When it is the last line and has no newline, find gives
    // npos and substr keeps the rest of the text.
    const size_t at = out.find('\n' + address, table + 1);
    if (at == std::string::npos)
        return "";
    return out.substr(at + 1, out.find('\n', at + 1) - at - 1);
}

// The summary row of camera k at its listed address.
std::string Row(const std::string& out, size_t k)
{
    return RowAt(out, Ip(k) + ":80");
}

// The row's cells: camera, old version, new version, result.
std::vector<std::string> Cells(const std::string& row)
{
    std::vector<std::string> cells;
    size_t at = 0;
    while (at < row.size() && cells.size() < 3) {
        const size_t gap = row.find("  ", at);
        cells.push_back(row.substr(at, gap - at));
        at = row.find_first_not_of(' ', gap);
    }
    if (at < row.size())
        cells.push_back(row.substr(at));
    return cells;
}

// Camera k's version as the simulator holds it now, so before or after the upgrade depending on
// when it is called.
std::string Version(WebSim& sim, size_t k)
{
    return std::string(FieldText(sim.Camera(k).record.szVersion));
}

// Parses every output line in strict mode and expects each to be a single JSON object. A line that
// fails is still pushed, so event indices keep matching output lines.
std::vector<Json::Value> JsonLines(const std::string& out)
{
    std::vector<Json::Value> lines;
    std::istringstream text(out);
    std::string line;
    Json::CharReaderBuilder builder;
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    while (std::getline(text, line)) {
        Json::Value value;
        std::string errors;
        EXPECT_TRUE(reader->parse(line.data(), line.data() + line.size(), &value, &errors) && value.isObject())
            << "not one JSON object: " << line;
        lines.push_back(value);
    }
    return lines;
}

// A file under the temporary folder, removed with the object.
class ListFile {
public:
    // m_path is m_folder's path with ".list.json" appended. m_folder is declared before m_path, so
    // it is built first, as this initializer needs. Binary mode writes the text byte for byte.
    explicit ListFile(const std::string& text) : m_path(m_folder.Path() + ".list.json")
    {
        std::ofstream(m_path, std::ios::binary) << text;
    }
    // Removes the list file when the object goes out of scope, also when a test fails after
    // creating it.
    ~ListFile() { std::remove(m_path.c_str()); }
    const std::string& Path() const { return m_path; }

private:
    TempFile m_folder{0};
    std::string m_path;
};

class BatchUpgradeNetTest : public testing::Test {
protected:
    // One clock shared by the simulator and the command, so both see the same faster-than-real
    // time; the stop tests build a slower one of their own.
    ScaledClock clock{200};
};

// One camera of three fails; the others are upgraded and the summary tells each.
struct FailingCase {
    const char* name;
    // Changes camera 2 before the simulator is built from the cameras.
    std::function<void(camsim::SimCamera&)> breakCamera;
    const char* result;  // in camera 2's summary row
};

// Lets gtest print a case by its name instead of its bytes; the other PrintTo overloads do the
// same for their cases.
void PrintTo(const FailingCase& c, std::ostream* os)
{
    *os << c.name;
}

class BatchFailingCameraTest : public BatchUpgradeNetTest, public testing::WithParamInterface<FailingCase> {};

TEST_P(BatchFailingCameraTest, OthersAreUpgradedAndTheSummaryTellsEach)
{
    auto cameras = WebCameras(3);
    // Index 1 is camera 2, the one that must fail.
    GetParam().breakCamera(cameras[1]);
    WebSim sim(std::move(cameras), &clock);
    ASSERT_TRUE(sim.Started());
    // Versions are read before the run, so the rows can be checked for the old and the next
    // version.
    const std::string v1 = Version(sim, 1);
    const std::string v3 = Version(sim, 3);
    const Outcome outcome = Upgrade(ForCameras(3, {"--smart", "--firmware-server", sim.FirmwareBase()}), clock);
    EXPECT_EQ(outcome.code, CLI_FAILED) << outcome.out;
    // Only the one failure is counted, and the error text is exactly this one line.
    EXPECT_EQ(outcome.err, "vistrel-cli upgrade: 1 of 3 cameras failed\n");
    const std::string done = "UPGD_ST_DONE (38): upgraded: the camera is back with the new version";
    // Rows 1 and 3 hold the address, the old version, the simulator's next version after it and
    // the done result, and nothing else.
    EXPECT_EQ(Cells(Row(outcome.out, 1)), (std::vector<std::string>{Ip(1) + ":80", v1, camsim::NextVersion(v1), done}))
        << outcome.out;
    EXPECT_EQ(Cells(Row(outcome.out, 3)), (std::vector<std::string>{Ip(3) + ":80", v3, camsim::NextVersion(v3), done}))
        << outcome.out;
    // Camera 2's row need only contain the case's result.
    EXPECT_NE(Row(outcome.out, 2).find(GetParam().result), std::string::npos) << outcome.out;
    // Progress lines name their camera.
    EXPECT_NE(outcome.out.find(": " + Ip(2) + ":80: UPGD_ST_BEGIN (-1)\n"), std::string::npos) << outcome.out;
}

// WrongPassword gives the camera a password other than the empty one sent; KeepsItsOldVersion
// makes it restart with the version it had; NeverComesBack keeps it from answering after its
// restart.
INSTANTIATE_TEST_SUITE_P(
    Cases, BatchFailingCameraTest,
    testing::Values(
        FailingCase{"WrongPassword", [](camsim::SimCamera& c) { PutFieldText(c.record.szPassword, "s3cret"); },
                    "CGI_RET_AUTH_FAILED (3): "},
        FailingCase{"ConnectionsDropped",
                    [](camsim::SimCamera& c) { c.httpMisbehave = camsim::HttpMisbehaviour::Drop; },
                    "CGI_RET_NO_REPLY (8): "},
        FailingCase{"KeepsItsOldVersion",
                    [](camsim::SimCamera& c) { c.newVersion = std::string(FieldText(c.record.szVersion)); },
                    "UPGD_ST_VERSION_UNCHANGED (39): the camera restarted but still reports version"},
        FailingCase{"NeverComesBack", [](camsim::SimCamera& c) { c.restartMs = camsim::RESTART_NEVER; },
                    "CGI_RET_CONNECT_FAILED (7)"}),
    [](const testing::TestParamInfo<FailingCase>& info) { return info.param.name; });

// A list as discover --json writes it: names, MACs and versions reach the
// summary, and the list's version is the firmware-information key.
TEST_F(BatchUpgradeNetTest, ListFromDiscoverAllUpgradedWithJsonLines)
{
    auto cameras = WebCameras(3);
    // The server offers the next version of the key; only the list's key leads to 9.9.10.
    cameras[2].newVersion = "9.9.10";
    WebSim sim(std::move(cameras), &clock);
    ASSERT_TRUE(sim.Started());
    std::vector<DeviceRecord> records;
    for (size_t k = 1; k <= 3; ++k)
        records.push_back(sim.Camera(k).record);
    // Only the list's copy of camera 3 says 9.9.9; the camera itself keeps its own version, which
    // old_version must show.
    PutFieldText(records[2].szVersion, "9.9.9");
    std::vector<std::string> before;
    for (size_t k = 1; k <= 3; ++k)
        before.push_back(Version(sim, k));
    std::ostringstream list;
    // Writes the records as discover --json would.
    PrintCameraJson(list, records);
    const ListFile file(list.str());

    // There is no --ip, so every camera comes from the list.
    const Outcome outcome = Upgrade({"--from", file.Path(), "--user", "admin", "--password", "", "--smart",
                                     "--firmware-server", sim.FirmwareBase(), "--json"},
                                    clock);
    EXPECT_EQ(outcome.code, CLI_OK) << outcome.err << outcome.out;
    const std::vector<Json::Value> lines = JsonLines(outcome.out);
    ASSERT_FALSE(lines.empty());
    // Every line but the last is a status event; the last is the summary.
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        EXPECT_EQ(lines[i]["event"].asString(), "status") << outcome.out;
    const Json::Value& summary = lines.back();
    EXPECT_EQ(summary["event"].asString(), "summary");
    EXPECT_FALSE(summary["stopped"].asBool());
    ASSERT_EQ(summary["cameras"].size(), 3u) << outcome.out;
    for (Json::ArrayIndex i = 0; i < 3; ++i) {
        const Json::Value& row = summary["cameras"][i];
        const size_t k = i + 1;
        EXPECT_EQ(row["camera"].asString(), Ip(k) + ":80");
        EXPECT_EQ(row["name"].asString(), "Camera " + std::to_string(k));
        EXPECT_EQ(row["mac"].asString(), MacText(sim.Camera(k).record));
        // What the camera reported before, not what the list said.
        EXPECT_EQ(row["old_version"].asString(), before[i]);
        EXPECT_TRUE(row["upgraded"].asBool()) << row;
        EXPECT_EQ(row["result"].asString(), "UPGD_ST_DONE");
        // The new version is checked against what the camera reports after its restart.
        EXPECT_EQ(row["new_version"].asString(), Version(sim, k)) << "the camera's version after its restart";
    }
    EXPECT_EQ(summary["cameras"][2]["new_version"].asString(), "9.9.10");
}

// --version is the key for every camera, whatever the list says.
TEST_F(BatchUpgradeNetTest, VersionOptionBeatsTheList)
{
    // Both cameras really run 1.0.0 and are offered 1.0.1; only the list's copy of camera 1 says
    // 9.9.9.
    auto cameras = WebCameras(2);
    for (auto& camera : cameras) {
        PutFieldText(camera.record.szVersion, "1.0.0");
        camera.newVersion = "1.0.1";  // what the server offers for 1.0.0
    }
    WebSim sim(std::move(cameras), &clock);
    ASSERT_TRUE(sim.Started());
    std::vector<DeviceRecord> records = {sim.Camera(1).record, sim.Camera(2).record};
    PutFieldText(records[0].szVersion, "9.9.9");
    std::ostringstream list;
    PrintCameraJson(list, records);
    const ListFile file(list.str());
    const Outcome outcome = Upgrade({"--from", file.Path(), "--user", "admin", "--password", "", "--smart",
                                     "--version", "1.0.0", "--firmware-server", sim.FirmwareBase()},
                                    clock);
    // Both cameras reach 1.0.1, so 1.0.0 was the key for camera 1 too, whatever the list said.
    EXPECT_EQ(outcome.code, CLI_OK) << outcome.err << outcome.out;
    EXPECT_EQ(Version(sim, 1), "1.0.1");
    EXPECT_EQ(Version(sim, 2), "1.0.1");
}

// Exit 3 says every camera took the file but at least one came back as it
// was; any failure still makes it 1.
struct FileOutcomeCase {
    // code is the expected exit code and err the exact error text.
    const char* name;
    std::vector<const char*> comesBack;  // per camera: "" the next version, "same" its own, "unreachable" a port nobody listens on
    int code;
    const char* err;
};

void PrintTo(const FileOutcomeCase& c, std::ostream* os)
{
    *os << c.name;
}

class BatchFileOutcomeTest : public BatchUpgradeNetTest, public testing::WithParamInterface<FileOutcomeCase> {};

TEST_P(BatchFileOutcomeTest, ExitCodeSaysWhatTheCamerasDid)
{
    const FileOutcomeCase& c = GetParam();
    // One camera per entry: "same" makes the camera come back with its current version, "" leaves
    // it the simulator's next version.
    auto cameras = WebCameras(c.comesBack.size());
    for (size_t i = 0; i < cameras.size(); ++i) {
        if (std::string(c.comesBack[i]) == "same")
            cameras[i].newVersion = std::string(FieldText(cameras[i].record.szVersion));
    }
    WebSim sim(std::move(cameras), &clock);
    ASSERT_TRUE(sim.Started());
    // A local firmware file given with --system; no --firmware-server is passed.
    TempFile firmware(5000);
    Args args;
    for (size_t k = 1; k <= c.comesBack.size(); ++k)
        args.insert(args.end(), {"--ip", std::string(c.comesBack[k - 1]) == "unreachable" ? Ip(k) + ":81" : Ip(k)});
    args.insert(args.end(), {"--user", "admin", "--password", "", "--system", firmware.Path()});
    const Outcome outcome = Upgrade(args, clock);
    EXPECT_EQ(outcome.code, c.code) << outcome.out << outcome.err;
    EXPECT_EQ(outcome.err, c.err);
    for (size_t k = 1; k <= c.comesBack.size(); ++k) {
        const std::string what = c.comesBack[k - 1];
        // The result text expected in each row: done for "", same version with the camera's
        // version for "same", a failed connection for "unreachable".
        const std::string expected =
            what == "same"  ? "UPGD_ST_SAME_VERSION (42): the camera restarted with the same version " + Version(sim, k)
            : what.empty() ? std::string("UPGD_ST_DONE (38)")
                           : std::string("CGI_RET_CONNECT_FAILED (7)");
        EXPECT_NE(RowAt(outcome.out, Ip(k) + (what == "unreachable" ? ":81" : ":80")).find(expected), std::string::npos)
            << outcome.out;
    }
}

// With one camera back at its old version the exit is CLI_SAME_VERSION; once another camera fails,
// the failure decides the exit code and the message.
INSTANTIATE_TEST_SUITE_P(
    Cases, BatchFileOutcomeTest,
    testing::Values(FileOutcomeCase{"all_upgraded", {"", ""}, CLI_OK, ""},
                    FileOutcomeCase{"one_same", {"", "same"}, CLI_SAME_VERSION,
                                    "vistrel-cli upgrade: 1 of 2 cameras came back with the version they had\n"},
                    FileOutcomeCase{"one_same_one_unreachable", {"same", "", "unreachable"}, CLI_FAILED,
                                    "vistrel-cli upgrade: 1 of 3 cameras failed\n"}),
    [](const testing::TestParamInfo<FileOutcomeCase>& info) { return std::string(info.param.name); });

// One --version for cameras of several families once offered one family's
// firmware to all of them.
TEST_F(BatchUpgradeNetTest, VersionOfAnotherFamilyIsRefusedBeforeAnythingIsSent)
{
    auto cameras = WebCameras(3);
    PutFieldText(cameras[0].record.szVersion, "48.53.210.12");  // C
    PutFieldText(cameras[1].record.szVersion, "48.53.210.40");  // C
    PutFieldText(cameras[2].record.szVersion, "48.2.20.5");     // T
    WebSim sim(std::move(cameras), &clock);
    ASSERT_TRUE(sim.Started());
    // One --version for all three, of cameras 1 and 2's family.
    const Outcome mixed = Upgrade(ForCameras(3, {"--smart", "--version", "48.53.210.12", "--firmware-server",
                                                 sim.FirmwareBase()}),
                                  clock);
    EXPECT_EQ(mixed.code, CLI_BAD_ARGUMENTS);
    // Only the camera of the other family is named; camera 1 matches the given version and is not.
    EXPECT_NE(mixed.err.find("127.0.1.3:80 reports version 48.2.20.5"), std::string::npos) << mixed.err;
    EXPECT_EQ(mixed.err.find("127.0.1.1:80 reports"), std::string::npos) << mixed.err;
    // A single camera too: its own family decides, not the option.
    const Outcome single = Upgrade({"--ip", Ip(3), "--user", "admin", "--password", "", "--smart", "--version",
                                    "48.53.210.12", "--firmware-server", sim.FirmwareBase()},
                                   clock);
    EXPECT_EQ(single.code, CLI_BAD_ARGUMENTS);
    // Nothing was downloaded, no version changed and the firmware server got no request, so the
    // refusal came before any camera was touched.
    for (size_t k = 1; k <= 3; ++k) {
        EXPECT_TRUE(sim.Camera(k).downloads.empty()) << k;
        EXPECT_EQ(Version(sim, k), k == 3 ? "48.2.20.5" : (k == 1 ? "48.53.210.12" : "48.53.210.40"));
    }
    EXPECT_EQ(sim.Sim().FirmwareRequests(), 0u);
}

// A list as discover --json writes it for cameras 1..count of the simulator,
// as they stand now.
std::string DiscoverList(WebSim& sim, size_t count)
{
    std::vector<DeviceRecord> records;
    for (size_t k = 1; k <= count; ++k)
        records.push_back(sim.Camera(k).record);
    std::ostringstream list;
    PrintCameraJson(list, records);
    return list.str();
}

// The list, the account, --smart and the simulator's firmware server, then more.
Args FromList(const ListFile& file, WebSim& sim, Args more = {})
{
    Args args = {"--from", file.Path(), "--user", "admin", "--password", "", "--smart", "--firmware-server",
                 sim.FirmwareBase()};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Cameras that come back from their restart under another address. The DHCP
// camera is found by its MAC and upgraded there; the fixed-address camera is
// not looked for and ends unreachable, as before; the DHCP camera that stays
// where it was is left alone.
TEST_F(BatchUpgradeNetTest, DhcpCameraIsFollowedToItsNewAddressAFixedOneIsNot)
{
    auto cameras = WebCameras(3);
    cameras[0].record.byDhcp = 1;
    cameras[0].newIp = "127.0.1.51";
    cameras[1].newIp = "127.0.1.52";
    cameras[2].record.byDhcp = 1;
    // Started with DISCOVERY_CAMERA_PORT, as every test here about following is; the list is taken
    // after start, so it carries each camera's address and dhcp flag.
    WebSim sim(std::move(cameras), &clock, {}, DISCOVERY_CAMERA_PORT);
    ASSERT_TRUE(sim.Started());
    const std::string v1 = Version(sim, 1);
    const ListFile file(DiscoverList(sim, 3));

    const Outcome outcome = Upgrade(FromList(file, sim, {"--bind", "127.0.0.1"}), clock);
    EXPECT_EQ(outcome.code, CLI_FAILED) << outcome.out;
    EXPECT_EQ(outcome.err, "vistrel-cli upgrade: 1 of 3 cameras failed\n");
    // The move is one progress line under the listed address that names both addresses.
    EXPECT_NE(outcome.out.find(": 127.0.1.1:80: camera moved: 127.0.1.1:80 -> 127.0.1.51:80\n"), std::string::npos)
        << outcome.out;
    // Its next lines carry the address it is reached at.
    EXPECT_NE(outcome.out.find(": 127.0.1.51:80: UPGD_ST_DONE (38)\n"), std::string::npos) << outcome.out;
    const std::string mac1 = MacText(sim.Camera(1).record);
    // The row is keyed by the new address, shows the list's name and MAC, and its result ends with
    // where the camera was listed.
    EXPECT_EQ(Cells(RowAt(outcome.out, "127.0.1.51:80")),
              (std::vector<std::string>{"127.0.1.51:80 (Camera 1, " + mac1 + ")", v1, camsim::NextVersion(v1),
                                        "UPGD_ST_DONE (38): upgraded: the camera is back with the new version "
                                        "(moved from 127.0.1.1:80)"}))
        << outcome.out;
    EXPECT_EQ(Version(sim, 1), camsim::NextVersion(v1));

    // The fixed camera is not searched for: it gets no move line, and its row shows a failed
    // connection.
    EXPECT_EQ(outcome.out.find("127.0.1.2:80: camera moved"), std::string::npos) << outcome.out;
    EXPECT_NE(Row(outcome.out, 2).find("CGI_RET_CONNECT_FAILED (7)"), std::string::npos) << outcome.out;
    // The DHCP camera that stays put gets no move line and no "moved" in its row.
    EXPECT_EQ(outcome.out.find("127.0.1.3:80: camera moved"), std::string::npos) << outcome.out;
    EXPECT_NE(Row(outcome.out, 3).find("UPGD_ST_DONE (38)"), std::string::npos) << outcome.out;
    EXPECT_EQ(Row(outcome.out, 3).find("moved"), std::string::npos) << outcome.out;
}

// The same move as JSON lines: a "moved" event, later events under the new
// address, and the summary with where the camera ended and where it was listed.
TEST_F(BatchUpgradeNetTest, MoveInJsonLines)
{
    auto cameras = WebCameras(1);
    cameras[0].record.byDhcp = 1;
    cameras[0].newIp = "127.0.1.51";
    WebSim sim(std::move(cameras), &clock, {}, DISCOVERY_CAMERA_PORT);
    ASSERT_TRUE(sim.Started());
    const ListFile file(DiscoverList(sim, 1));

    const Outcome outcome = Upgrade(FromList(file, sim, {"--bind", "127.0.0.1", "--json"}), clock);
    EXPECT_EQ(outcome.code, CLI_OK) << outcome.err << outcome.out;
    const std::vector<Json::Value> lines = JsonLines(outcome.out);
    ASSERT_GE(lines.size(), 3u) << outcome.out;
    const auto moved = std::find_if(lines.begin(), lines.end(),
                                    [](const Json::Value& line) { return line["event"].asString() == "moved"; });
    ASSERT_NE(moved, lines.end()) << outcome.out;
    EXPECT_EQ((*moved)["camera"].asString(), "127.0.1.1:80");
    EXPECT_EQ((*moved)["to"].asString(), "127.0.1.51:80");
    EXPECT_EQ((*moved)["ip"].asString(), "127.0.1.51");
    EXPECT_EQ((*moved)["port"].asInt(), 80);
    // The line before the summary is the last status event, and it carries the new address.
    const Json::Value& last = lines[lines.size() - 2];
    EXPECT_EQ(last["name"].asString(), "UPGD_ST_DONE");
    EXPECT_EQ(last["camera"].asString(), "127.0.1.51:80");
    // The summary row holds the final address, its ip on its own, and the listed address in
    // moved_from.
    const Json::Value& row = lines.back()["cameras"][0];
    EXPECT_EQ(row["camera"].asString(), "127.0.1.51:80") << row;
    EXPECT_EQ(row["ip"].asString(), "127.0.1.51");
    EXPECT_EQ(row["moved_from"].asString(), "127.0.1.1:80");
    EXPECT_TRUE(row["upgraded"].asBool());
}

// Without a DHCP camera with a MAC nothing can be followed, so no search goes
// out: a camera that moves is simply not reached.
struct UnfollowedCase {
    const char* name;
    bool fromList;  // else --ip
};

void PrintTo(const UnfollowedCase& c, std::ostream* os)
{
    *os << c.name;
}

class BatchUnfollowedTest : public BatchUpgradeNetTest, public testing::WithParamInterface<UnfollowedCase> {};

TEST_P(BatchUnfollowedTest, NoDiscoveryRuns)
{
    auto cameras = WebCameras(2);
    cameras[0].newIp = "127.0.1.51";
    // Camera 1 will come back at 127.0.1.51.
    WebSim sim(std::move(cameras), &clock, {}, DISCOVERY_CAMERA_PORT);
    ASSERT_TRUE(sim.Started());
    const ListFile file(DiscoverList(sim, 2));  // both "dhcp": false
    // Camera 1 becomes DHCP only in the simulator, after the list was written, so the list still
    // says false for it.
    sim.Change(1, [](camsim::SimCamera& c) { c.record.byDhcp = 1; });
    const Outcome outcome =
        Upgrade(GetParam().fromList ? FromList(file, sim)
                                    : ForCameras(2, {"--smart", "--firmware-server", sim.FirmwareBase()}),
                clock);
    EXPECT_EQ(outcome.code, CLI_FAILED) << outcome.out;
    EXPECT_EQ(outcome.err, "vistrel-cli upgrade: 1 of 2 cameras failed\n");
    // Camera 1 moved and is not reached; camera 2 is the one that succeeds.
    EXPECT_NE(Row(outcome.out, 1).find("CGI_RET_CONNECT_FAILED (7)"), std::string::npos) << outcome.out;
    EXPECT_EQ(outcome.out.find("moved"), std::string::npos) << outcome.out;
    // No discovery search reached the simulator.
    EXPECT_EQ(sim.Sim().Counters().searches, 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, BatchUnfollowedTest,
                         testing::Values(UnfollowedCase{"IpOnly", false}, UnfollowedCase{"ListOfFixedCameras", true}),
                         [](const testing::TestParamInfo<UnfollowedCase>& info) { return info.param.name; });

// Discovery that cannot open its socket costs the following, not the upgrades.
TEST_F(BatchUpgradeNetTest, SocketThatCannotBeBoundWarnsOnceAndTheBatchRuns)
{
    auto cameras = WebCameras(2);
    for (auto& camera : cameras)
        camera.record.byDhcp = 1;
    WebSim sim(std::move(cameras), &clock, {}, DISCOVERY_CAMERA_PORT);
    ASSERT_TRUE(sim.Started());
    const ListFile file(DiscoverList(sim, 2));
    const Outcome outcome = Upgrade(FromList(file, sim, {"--bind", "10.99.99.99"}), clock);
    EXPECT_EQ(outcome.code, CLI_OK) << outcome.err << outcome.out;
    // One exact warning line; the exit stays OK because both upgrades succeed.
    EXPECT_EQ(outcome.err,
              "vistrel-cli upgrade: cannot open the discovery socket on 10.99.99.99: Cannot assign requested address; "
              "cameras that change their address will not be followed\n");
    for (size_t k : {1, 2})
        EXPECT_NE(Row(outcome.out, k).find("UPGD_ST_DONE (38)"), std::string::npos) << outcome.out;
}

// The events show how many jobs ran at once: a camera runs from its first
// event to its last. Parameter 0: no --parallel, so the default of 4.
class BatchParallelTest : public BatchUpgradeNetTest, public testing::WithParamInterface<int> {};

TEST_P(BatchParallelTest, AtMostNJobsRunAtOnce)
{
    constexpr size_t kCameras = 5;
    const int parallel = GetParam();
    WebSim sim(WebCameras(kCameras), &clock);
    ASSERT_TRUE(sim.Started());
    Args more = {"--smart", "--firmware-server", sim.FirmwareBase(), "--json"};
    // With 0, --parallel is left out.
    if (parallel > 0)
        more.insert(more.end(), {"--parallel", std::to_string(parallel)});
    const Outcome outcome = Upgrade(ForCameras(kCameras, more), clock);
    EXPECT_EQ(outcome.code, CLI_OK) << outcome.err;
    std::vector<Json::Value> events = JsonLines(outcome.out);
    ASSERT_FALSE(events.empty());
    events.pop_back();  // the summary
    // For each camera, the index of its first and last event; the camera counts as running at
    // every index between them.
    std::map<std::string, std::pair<size_t, size_t>> spans;
    for (size_t i = 0; i < events.size(); ++i) {
        const std::string camera = events[i]["camera"].asString();
        // The first event sets both ends, and later ones move only the end.
        if (!spans.count(camera))
            spans[camera] = {i, i};
        spans[camera].second = i;
    }
    ASSERT_EQ(spans.size(), kCameras);
    int most = 0;
    // At each event index, counts the cameras whose span covers it and keeps the most. E.g. with
    // --parallel 2, cameras 1 and 2 overlap, and camera 3 may start only once one of them has
    // ended, so the most is 2.
    for (size_t i = 0; i < events.size(); ++i) {
        int active = 0;
        for (const auto& [camera, span] : spans)
            active += span.first <= i && i <= span.second;
        most = std::max(most, active);
    }
    // The peak must equal the limit exactly, so the test shows the limit is reached as well as
    // kept.
    EXPECT_EQ(most, parallel > 0 ? parallel : 4) << outcome.out;
    // Jobs start in list order.
    for (size_t k = 1; k < kCameras; ++k)
        EXPECT_LT(spans[Ip(k) + ":80"].first, spans[Ip(k + 1) + ":80"].first);
}

// 0 stands for the default.
INSTANTIATE_TEST_SUITE_P(Counts, BatchParallelTest, testing::Values(1, 2, 5, 0));

// Waits (a generous real time at most) until text holds every part.
bool WaitForParts(const std::function<std::string()>& text, const std::vector<std::string>& parts)
{
    // The deadline is in real time, apart from any scaled clock, so a hang fails the wait instead
    // of blocking the test.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string now = text();
        bool all = true;
        for (const std::string& part : parts)
            all = all && now.find(part) != std::string::npos;
        if (all)
            return true;
        // Polls the text every 2 ms.
        std::this_thread::sleep_for(2ms);
    }
    return false;
}

// A stop while two of four cameras restart: both are aborted where they stood,
// the queued ones never start, exit 130. Parameter: the cameras are DHCP
// cameras of a list, so discovery runs too and is stopped with the jobs.
class BatchStopWhileRunningTest : public testing::TestWithParam<bool> {};

TEST_P(BatchStopWhileRunningTest, StopAbortsRunningJobsAndLeavesQueuedOnes)
{
    const bool following = GetParam();
    ScaledClock clock(20);  // the 45 s restart wait lasts 2.25 s, long enough to stop in
    auto cameras = WebCameras(4);
    for (auto& camera : cameras)
        camera.record.byDhcp = following ? 1 : 0;
    // The discovery port is given only when following, and 0 otherwise.
    WebSim sim(std::move(cameras), &clock, {}, following ? DISCOVERY_CAMERA_PORT : 0);
    ASSERT_TRUE(sim.Started());
    const ListFile file(DiscoverList(sim, 4));
    // Two jobs at a time, so cameras 3 and 4 are queued while 1 and 2 run.
    const Args args = following ? FromList(file, sim, {"--parallel", "2", "--bind", "127.0.0.1"})
                                : ForCameras(4, {"--smart", "--firmware-server", sim.FirmwareBase(), "--parallel", "2"});
    std::atomic<bool> stop{false};
    SharedText shared;
    bool sawRestarts = false;
    // The stopper raises stop once both running cameras report their firmware reboot; sawRestarts
    // is read only after join.
    std::thread stopper([&] {
        sawRestarts = WaitForParts([&] { return shared.Text(); },
                                   {Ip(1) + ":80: UPGD_ST_SYSFW_REBOOTING", Ip(2) + ":80: UPGD_ST_SYSFW_REBOOTING"});
        stop = true;
    });
    const Outcome outcome = Upgrade(args, clock, &stop, &shared);
    stopper.join();
    // sawRestarts false means the wait hit its deadline and the stop was raised without both
    // reboots.
    ASSERT_TRUE(sawRestarts) << outcome.out;
    EXPECT_EQ(outcome.code, CLI_STOPPED) << outcome.out;
    for (size_t k : {1, 2}) {
        // The row warns not to power off a camera stopped while it writes its firmware.
        EXPECT_NE(Row(outcome.out, k).find("UPGD_ST_SYSFW_REBOOTING (36): stopped while the camera was writing its firmware: do not power it off"), std::string::npos)
            << outcome.out;
        // Nothing after the stop: the aborted engine's last steps are not the camera's state.
        const std::string prefix = ": " + Ip(k) + ":80: ";
        const size_t last = outcome.out.rfind(prefix);
        ASSERT_NE(last, std::string::npos);
        // The camera's last progress line must start with the reboot state; 23 is the length of
        // "UPGD_ST_SYSFW_REBOOTING".
        EXPECT_EQ(outcome.out.compare(last + prefix.size(), 23, "UPGD_ST_SYSFW_REBOOTING"), 0) << outcome.out;
    }
    for (size_t k : {3, 4}) {
        // Queued cameras are reported not started and never got a status request.
        EXPECT_NE(Row(outcome.out, k).find("not started"), std::string::npos) << outcome.out;
        EXPECT_EQ(sim.Camera(k).statusRequests, 0u);
    }
    EXPECT_NE(outcome.err.find("stopped"), std::string::npos);
    // The stop must not bring a warning about following.
    EXPECT_EQ(outcome.err.find("follow"), std::string::npos) << outcome.err;
    // Searches go out only when cameras are followed.
    EXPECT_EQ(sim.Sim().Counters().searches > 0, following);
}

INSTANTIATE_TEST_SUITE_P(Sources, BatchStopWhileRunningTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "DhcpCamerasFollowed" : "IpOnly";
                         });

// One camera as before batches existed: Ctrl-C no longer waits for the job's end.
TEST(BatchStopNetTest, StopEndsASingleUpgradeToo)
{
    ScaledClock clock(20);
    WebSim sim(WebCameras(1), &clock);
    ASSERT_TRUE(sim.Started());
    std::atomic<bool> stop{false};
    SharedText shared;
    bool sawConnected = false;
    std::thread stopper([&] {
        // Stop once the camera reports it is connected.
        sawConnected = WaitForParts([&] { return shared.Text(); }, {"UPGD_ST_CONNECTED (10)\n"});
        stop = true;
    });
    const Outcome outcome =
        Upgrade(ForCameras(1, {"--smart", "--firmware-server", sim.FirmwareBase()}), clock, &stop, &shared);
    stopper.join();
    ASSERT_TRUE(sawConnected) << outcome.out;
    EXPECT_EQ(outcome.code, CLI_STOPPED) << outcome.out;
    EXPECT_NE(Row(outcome.out, 1).find("UPGD_ST_CONNECTED (10): stopped here by the user"), std::string::npos)
        << outcome.out;
    // The stop came before any firmware download reached the camera.
    EXPECT_TRUE(sim.Camera(1).downloads.empty());
}

// Bad command lines exit 2 with a message and reach no camera.
class BatchBadArgumentsTest : public testing::TestWithParam<Args> {};

// A fresh clock and no simulator, so no camera could be reached.
TEST_P(BatchBadArgumentsTest, ExitTwoWithAMessage)
{
    ScaledClock clock(200);
    const Outcome outcome = Upgrade(GetParam(), clock);
    EXPECT_EQ(outcome.code, CLI_BAD_ARGUMENTS);
    // Every message starts with the command's prefix, and nothing reaches standard output.
    EXPECT_NE(outcome.err.find("vistrel-cli upgrade: "), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BatchBadArgumentsTest,
    testing::Values(ForCameras(2, {"--smart", "--parallel", "0"}), ForCameras(2, {"--smart", "--parallel", "65"}),
                    ForCameras(2, {"--smart", "--parallel", "two"}), ForCameras(2, {"--smart", "--parallel"}),
                    ForCameras(1, {"--smart", "--from", "list.json"}),
                    Args{"--from", "list.json", "--port", "81", "--user", "admin", "--password", "", "--smart"},
                    Args{"--ip", "127.0.1.1:0", "--user", "admin", "--password", "", "--smart"},
                    Args{"--ip", "127.0.1.1:65536", "--user", "admin", "--password", "", "--smart"},
                    Args{"--ip", "127.0.1.1:http", "--user", "admin", "--password", "", "--smart"},
                    Args{"--ip", ":80", "--user", "admin", "--password", "", "--smart"},
                    Args{"--ip", "127.0.1.1", "--ip", "127.0.1.1:80", "--user", "admin", "--password", "", "--smart"},
                    Args{"--ip", "127.0.1.1", "--ip", "127.0.1.2", "--password", "", "--smart"},
                    Args{"--user", "admin", "--password", "", "--smart"},
                    ForCameras(2, {"--smart", "--bind", "camera.local"}), ForCameras(2, {"--smart", "--bind"})));

// --from files that are not a camera list: exit 2, the reason naming the entry.
struct ListCase {
    const char* name;
    std::string text;
    const char* reason;
};

void PrintTo(const ListCase& c, std::ostream* os)
{
    *os << c.name;
}

class CameraListFileTest : public testing::TestWithParam<ListCase> {};

TEST_P(CameraListFileTest, RefusedWithTheReason)
{
    // Each case's text is written as is to a fresh list file.
    const ListFile file(GetParam().text);
    ScaledClock clock(200);
    const Outcome outcome = Upgrade({"--from", file.Path(), "--user", "admin", "--password", "", "--smart"}, clock);
    EXPECT_EQ(outcome.code, CLI_BAD_ARGUMENTS);
    // The reason follows the option and the file's path.
    EXPECT_NE(outcome.err.find("vistrel-cli upgrade: --from " + file.Path() + ": " + GetParam().reason),
              std::string::npos)
        << outcome.err;
}

// The smallest entry that passes: an address and a port.
const std::string kCamera1 = R"({"ip": "127.0.1.1", "port": 80})";

// Every JSON error reads "not valid JSON", 100000 unclosed brackets included. Entries are counted
// from 1 and, once they have an ip, named by it. A version may take 31 bytes, so 32 is refused.
// The same ip and port twice is refused with both positions.
INSTANTIATE_TEST_SUITE_P(
    Cases, CameraListFileTest,
    testing::Values(
        ListCase{"NotJson", "127.0.1.1 80\n", "not valid JSON"},
        ListCase{"CutShort", "[" + kCamera1 + ",", "not valid JSON"},
        ListCase{"TextAfterTheArray", "[" + kCamera1 + "] x", "not valid JSON"},
        ListCase{"DeepNesting", std::string(100000, '['), "not valid JSON"},
        ListCase{"OneObject", kCamera1, "not a JSON array"},
        ListCase{"Empty", "[]", "the list holds no camera"},
        ListCase{"EntryNotAnObject", "[" + kCamera1 + ", 5]", "entry 2 is not an object"},
        ListCase{"NoIp", R"([{"port": 80}])", "entry 1: \"ip\" must be"},
        ListCase{"HostName", R"([{"ip": "cam.local", "port": 80}])", "entry 1 (cam.local): \"ip\" must be"},
        ListCase{"AnyAddress", R"([{"ip": "0.0.0.0", "port": 80}])", "entry 1 (0.0.0.0): \"ip\" must be"},
        ListCase{"NoPort", R"([{"ip": "127.0.1.1"}])", "entry 1 (127.0.1.1): \"port\" must be"},
        ListCase{"PortZero", R"([{"ip": "127.0.1.1", "port": 0}])", "entry 1 (127.0.1.1): \"port\" must be"},
        ListCase{"PortTooLarge", R"([{"ip": "127.0.1.1", "port": 65536}])", "entry 1 (127.0.1.1): \"port\" must be"},
        ListCase{"PortAsText", R"([{"ip": "127.0.1.1", "port": "80"}])", "entry 1 (127.0.1.1): \"port\" must be"},
        ListCase{"PortFraction", R"([{"ip": "127.0.1.1", "port": 80.5}])", "entry 1 (127.0.1.1): \"port\" must be"},
        ListCase{"NameNotText", "[" + kCamera1 + R"(, {"ip": "127.0.1.2", "port": 80, "name": 5}])",
                 "entry 2 (127.0.1.2): \"name\" is not a text"},
        ListCase{"VersionTooLong", R"([{"ip": "127.0.1.1", "port": 80, "version": ")" + std::string(32, '1') + "\"}]",
                 "entry 1 (127.0.1.1): \"version\" takes at most 31 bytes"},
        ListCase{"DhcpNotTrueOrFalse", R"([{"ip": "127.0.1.1", "port": 80, "dhcp": "yes"}])",
                 "entry 1 (127.0.1.1): \"dhcp\" must be true or false"},
        ListCase{"SameCameraTwice", "[" + kCamera1 + ", " + kCamera1 + "]",
                 "127.0.1.1:80 is given twice (cameras 1 and 2 of the list)"}),
    [](const testing::TestParamInfo<ListCase>& info) { return info.param.name; });

// A list that cannot be read is reported with the system's reason.
TEST(CameraListFileTest, MissingFile)
{
    ScaledClock clock(200);
    const Outcome outcome =
        Upgrade({"--from", "/nonexistent/list.json", "--user", "admin", "--password", "", "--smart"}, clock);
    EXPECT_EQ(outcome.code, CLI_BAD_ARGUMENTS);
    EXPECT_NE(outcome.err.find("cannot read /nonexistent/list.json: No such file or directory"), std::string::npos)
        << outcome.err;
}

// The real program, stopped by Ctrl-C (SIGINT) while two cameras are upgraded
// and a third waits its turn: it ends soon, reports every camera and exits 130.
TEST(BatchStopProcessTest, CtrlCEndsTheProgramWithAReport)
{
    // No clock is passed, so the simulator runs in real time, as the separate program does.
    WebSim sim(WebCameras(3));  // real time: the program runs on the system clock
    ASSERT_TRUE(sim.Started());
    // Kept in named strings so the c_str pointers in argv stay valid until exec.
    const std::string ip1 = Ip(1), ip2 = Ip(2), ip3 = Ip(3), server = sim.FirmwareBase();
    const char* argv[] = {"vistrel-cli", "upgrade", "--ip", ip1.c_str(), "--ip", ip2.c_str(), "--ip", ip3.c_str(),
                          "--user", "admin", "--password", "", "--smart", "--firmware-server", server.c_str(),
                          "--parallel", "2", nullptr};
    int output[2];
    // O_CLOEXEC keeps the pipe's own descriptors out of the new program. dup2 makes copies without
    // that flag, so of the pipe only the new standard output and error reach it.
    ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // In the child, both output streams go into the pipe, then the built program replaces the
    // process.
    if (child == 0) {
        // Only calls that are safe after fork in a threaded process.
        dup2(output[1], STDOUT_FILENO);
        dup2(output[1], STDERR_FILENO);
        execv(VISTREL_CLI_PATH, const_cast<char* const*>(argv));
        // Reached only when execv fails; _exit ends the child without running the test process's
        // exit handlers.
        _exit(127);
    }
    // The parent closes its write end, so read returns 0 once the program's copies are closed.
    close(output[1]);
    std::string text;
    bool open = true;
    // Reads what the program wrote until the deadline or the end of its output.
    auto readUntil = [&](std::chrono::steady_clock::time_point deadline, const std::function<bool()>& done) {
        // Polls for 10 ms at a time, so the deadline and done are checked often; a read of 0 or an
        // error marks the output closed.
        while (open && !done() && std::chrono::steady_clock::now() < deadline) {
            pollfd ready{output[0], POLLIN, 0};
            if (poll(&ready, 1, 10) <= 0)
                continue;
            char chunk[4096];
            const ssize_t n = read(output[0], chunk, sizeof chunk);
            if (n <= 0)
                open = false;
            else
                text.append(chunk, static_cast<size_t>(n));
        }
    };
    const auto has = [&](const std::string& part) { return text.find(part) != std::string::npos; };
    // Waits until both running cameras are connected; with --parallel 2 the third waits for a
    // slot.
    readUntil(std::chrono::steady_clock::now() + 30s, [&] {
        return has(ip1 + ":80: UPGD_ST_CONNECTED") && has(ip2 + ":80: UPGD_ST_CONNECTED");
    });
    // The program must still be running when SIGINT is sent.
    EXPECT_TRUE(open) << text;
    kill(child, SIGINT);
    // Generous: a hang, not a speed, is what this looks for.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // done never returns true, so this reads until the output closes or the deadline passes.
    readUntil(deadline, [] { return false; });
    int status = 0;
    pid_t ended = 0;
    // Polls for the exit without blocking, against the same deadline as the read.
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    // A program still running at the deadline is killed and reaped, and the test fails with what
    // it wrote.
    if (ended == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        ADD_FAILURE() << "vistrel-cli did not end within 10 s of Ctrl-C:\n" << text;
    }
    close(output[0]);
    // The program must have exited, not died of the signal.
    ASSERT_TRUE(WIFEXITED(status)) << text;
    EXPECT_EQ(WEXITSTATUS(status), CLI_STOPPED) << text;
    for (size_t k : {1, 2})
        EXPECT_NE(Row(text, k).find("stopped here by the user"), std::string::npos) << text;
    EXPECT_NE(Row(text, 3).find("not started"), std::string::npos) << text;
    EXPECT_EQ(sim.Camera(3).statusRequests, 0u);
    // The last message arrives in the same pipe as the output, since both streams were joined.
    EXPECT_TRUE(has("vistrel-cli upgrade: stopped; 0 of 3 cameras upgraded\n")) << text;
}

}  // namespace
