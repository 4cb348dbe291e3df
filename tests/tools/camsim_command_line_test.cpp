// SPDX-License-Identifier: GPL-3.0-or-later
// The simulator's command line and configuration file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "command_line.h"

namespace camsim {
namespace {

// A command line that must parse, with a check to run on the options it produces.
struct GoodCase {
    const char* name;
    std::vector<std::string> args;
    std::function<void(const ProgramOptions&)> check;
};

// The check functor cannot be printed, so gtest shows only the case name.
void PrintTo(const GoodCase& c, std::ostream* os)
{
    *os << c.name;
}

class CamsimCommandLine : public testing::TestWithParam<GoodCase> {};

TEST_P(CamsimCommandLine, ReadsTheOptions)
{
    // Each case starts from a fresh ProgramOptions. With --help or --version, reading stops at
    // that switch, so the later "--count nonsense" is never seen and the parse still succeeds.
    ProgramOptions options;
    std::string why;
    // ASSERT stops the test here, so a check never runs on options from a failed parse.
    ASSERT_TRUE(ParseCommandLine(GetParam().args, &options, &why)) << why;
    GetParam().check(options);
}

INSTANTIATE_TEST_SUITE_P(
    Good, CamsimCommandLine,
    testing::Values(
        GoodCase{"Defaults", {},
                 [](const ProgramOptions& o) {
                     // With no arguments there is one camera on port 8600, replies are unicast,
                     // and there is no burst and no misbehaviour.
                     ASSERT_EQ(o.cameras.size(), 1u);
                     EXPECT_EQ(o.simulator.port, 8600);
                     EXPECT_EQ(o.simulator.replyTo, ReplyDestination::Unicast);
                     EXPECT_FALSE(o.simulator.burst);
                     EXPECT_FALSE(o.simulator.misbehave.Any());
                     // Zero seconds is only ever the default, since "--seconds 0" is refused among
                     // the bad cases.
                     EXPECT_EQ(o.seconds, 0u);
                 }},
        GoodCase{"Everything",
                 {"--count", "5000", "--reply", "broadcast", "--jitter=30", "--burst", "--pace", "0", "--seconds", "2",
                  "--port", "0", "--seed", "9", "--verbose", "--misbehave", "short,empty"},
                 [](const ProgramOptions& o) {
                     // A value can follow as the next argument or after '=' (--jitter=30).
                     // --misbehave takes a comma list and sets only the kinds it names.
                     EXPECT_EQ(o.cameras.size(), 5000u);
                     EXPECT_EQ(o.simulator.replyTo, ReplyDestination::Broadcast);
                     EXPECT_EQ(o.simulator.jitterMs, 30u);
                     EXPECT_TRUE(o.simulator.burst);
                     EXPECT_EQ(o.simulator.paceMicros, 0u);
                     EXPECT_EQ(o.seconds, 2u);
                     // Port 0 is accepted here, unlike 70000 below.
                     EXPECT_EQ(o.simulator.port, 0);
                     EXPECT_EQ(o.simulator.seed, 9u);
                     EXPECT_TRUE(o.simulator.verbose);
                     EXPECT_TRUE(o.simulator.misbehave.shortReply && o.simulator.misbehave.empty);
                     EXPECT_FALSE(o.simulator.misbehave.oversize || o.simulator.misbehave.wrongMagic);
                 }},
        GoodCase{"CameraRaisesTheCount", {"--camera", "3:name=Gate\\, north,port=81", "--camera", "3:user=root"},
                 [](const ProgramOptions& o) {
                     // Without --count, "--camera 3:..." raises the count from 1 to 3. Two entries
                     // for camera 3 merge, and cameras[2] is camera 3 since numbering starts at 1.
                     ASSERT_EQ(o.cameras.size(), 3u);
                     // In a --camera value, "\\," is an escaped comma that stays in the name
                     // rather than separating settings.
                     EXPECT_EQ(FieldText(o.cameras[2].record.szName), "Gate, north");
                     EXPECT_EQ(o.cameras[2].record.nHttpPort, 81);
                     EXPECT_EQ(FieldText(o.cameras[2].record.szAccount), "root");
                     // Camera 2 was never named, so it keeps its default name.
                     EXPECT_EQ(FieldText(o.cameras[1].record.szName), "Camera 2");
                 }},
        GoodCase{"FactoryAddressSharedByEveryCamera",
                 {"--count", "3", "--factory-address", "127.0.9.9", "--camera", "3:ip=127.0.1.3"},
                 [](const ProgramOptions& o) {
                     ASSERT_EQ(o.cameras.size(), 3u);
                     // --factory-address puts one address on every camera not given its own ip=,
                     // yet the MACs still differ. With it the simulator's http flag is false.
                     EXPECT_EQ(FieldText(o.cameras[0].record.szIP), "127.0.9.9");
                     EXPECT_EQ(FieldText(o.cameras[1].record.szIP), "127.0.9.9");
                     EXPECT_EQ(FieldText(o.cameras[2].record.szIP), "127.0.1.3");
                     EXPECT_NE(o.cameras[0].record.byMac[5], o.cameras[1].record.byMac[5]);
                     EXPECT_FALSE(o.simulator.http);
                 }},
        GoodCase{"LaterSettingWins", {"--count", "2", "--camera", "1:port=81", "--camera", "1:port=82"},
                 [](const ProgramOptions& o) { EXPECT_EQ(o.cameras[0].record.nHttpPort, 82); }},
        GoodCase{"MisbehaveAll", {"--misbehave", "all"},
                 [](const ProgramOptions& o) {
                     const Misbehaviour& m = o.simulator.misbehave;
                     // "all" turns on every one of the five kinds.
                     EXPECT_TRUE(m.wrongMagic && m.shortReply && m.oversize && m.randomBytes && m.empty);
                 }},
        GoodCase{"MixedSite",
                 {"--count", "2", "--onvif", "3", "--onvif-digest-only", "--onvif-clock-ahead", "5",
                  "--onvif-password=secret"},
                 [](const ProgramOptions& o) {
                     EXPECT_EQ(o.cameras.size(), 2u);
                     // ONVIF cameras are counted apart from the discovery cameras in o.cameras.
                     EXPECT_EQ(o.onvif.count, 3);
                     const std::vector<OnvifSimCamera> onvif = MakeOnvifCameras(o.onvif);
                     ASSERT_EQ(onvif.size(), 3u);
                     EXPECT_TRUE(onvif[2].digestOnly);
                     // "--onvif-clock-ahead 5" becomes 5*3600 = 18000 seconds, so the value is
                     // read as hours. The digest-only and password options reach the third camera
                     // too.
                     EXPECT_EQ(onvif[2].clockOffset, 5 * 3600);
                     EXPECT_EQ(onvif[2].password, "secret");
                     EXPECT_NE(onvif[0].endpoint, onvif[1].endpoint);
                     // Each ONVIF camera needs its own endpoint and address.
                     EXPECT_NE(onvif[0].ip, onvif[1].ip);
                 }},
        GoodCase{"HelpStopsReading", {"--count", "2", "--help", "--count", "nonsense"},
                 [](const ProgramOptions& o) { EXPECT_TRUE(o.help); }},
        GoodCase{"VersionStopsReading", {"--count", "2", "--version", "--count", "nonsense"},
                 [](const ProgramOptions& o) { EXPECT_TRUE(o.version); }}),
    [](const testing::TestParamInfo<GoodCase>& info) { return std::string(info.param.name); });

// Arguments that must be refused, with text the reason must contain.
struct BadCase {
    const char* name;
    std::vector<std::string> args;
    const char* mentions;
};

void PrintTo(const BadCase& c, std::ostream* os)
{
    *os << c.name;
}

class CamsimBadCommandLine : public testing::TestWithParam<BadCase> {};

TEST_P(CamsimBadCommandLine, IsRefusedWithAReason)
{
    ProgramOptions options;
    std::string why;
    EXPECT_FALSE(ParseCommandLine(GetParam().args, &options, &why));
    // The reason must quote the offending option or value, so a user can tell which argument
    // failed.
    EXPECT_NE(why.find(GetParam().mentions), std::string::npos) << why;
}

INSTANTIATE_TEST_SUITE_P(
    Bad, CamsimBadCommandLine,
    testing::Values(BadCase{"UnknownOption", {"--cameras", "3"}, "--cameras"},
                    BadCase{"MissingValue", {"--count"}, "--count"},
                    BadCase{"CountNotANumber", {"--count", "3x"}, "3x"},
                    BadCase{"TooManyCameras", {"--count", "64771"}, "--count"},
                    BadCase{"CameraBeyondCount", {"--count", "2", "--camera", "3:port=81"}, "beyond"},
                    BadCase{"CameraZero", {"--camera", "0:port=81"}, "camera number"},
                    BadCase{"NoColon", {"--camera", "port=81"}, "K:key=value"},
                    BadCase{"NotKeyValue", {"--camera", "1:port"}, "key=value"},
                    BadCase{"NameTooLong", {"--camera", "1:name=" + std::string(80, 'x')}, "at most 79"},
                    BadCase{"UnknownKey", {"--camera", "1:colour=red"}, "colour"},
                    BadCase{"BadEscape", {"--camera", "1:name=a\\b"}, "backslash"},
                    BadCase{"Reply", {"--reply", "multicast"}, "multicast"},
                    BadCase{"Misbehave", {"--misbehave", "short,loud"}, "loud"},
                    BadCase{"FactoryAddress", {"--factory-address", "127.0.9"}, "--factory-address"},
                    BadCase{"ZeroSeconds", {"--seconds", "0"}, "--seconds"},
                    BadCase{"PortTooHigh", {"--port", "70000"}, "--port"},
                    BadCase{"SwitchWithValue", {"--burst=yes"}, "--burst"},
                    BadCase{"TooManyOnvifCameras", {"--onvif", "201"}, "--onvif"},
                    BadCase{"VersionWithValue", {"--version=2"}, "--version"},
                    BadCase{"MissingConfig", {"--config", "/nonexistent/camsim.conf"}, "cannot open"}),
    [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// Gives each test its own file path from mkstemp and removes the file in TearDown.
class CamsimConfigFile : public testing::Test {
protected:
    void SetUp() override
    {
        char path[] = "/tmp/camsim-config-XXXXXX";
        // mkstemp replaces the XXXXXX in place and creates the file. Only the path is needed, so
        // the descriptor is closed at once.
        const int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        close(fd);
        m_path = path;
    }
    void TearDown() override { std::remove(m_path.c_str()); }

    // The temporary ofstream truncates the file and flushes when the statement ends, so the text
    // is on disk before ParseCommandLine reads it.
    void Write(const std::string& text) { std::ofstream(m_path) << text; }

    std::string m_path;
};

TEST_F(CamsimConfigFile, SetsCamerasOneLineEachAndCommandLineCamerasComeAfter)
{
    // Lines starting with '#' and blank lines are skipped. Spaces around entries, after the colon
    // and after commas are tolerated. The highest camera number in the file, 4, sets the count.
    Write("# lobby\n"
          "\n"
          "  2: name=Lobby, ip=127.0.8.2, rights=no  \n"
          "4:mac=02:00:00:00:00:04,password=pw\n");
    ProgramOptions options;
    std::string why;
    // The --camera ip for camera 2 replaces the file's ip, while the file's name and rights=no
    // stay.
    ASSERT_TRUE(ParseCommandLine({"--config", m_path, "--camera", "2:ip=127.0.8.9"}, &options, &why)) << why;
    ASSERT_EQ(options.cameras.size(), 4u);
    EXPECT_EQ(FieldText(options.cameras[1].record.szName), "Lobby");
    EXPECT_EQ(FieldText(options.cameras[1].record.szIP), "127.0.8.9");
    EXPECT_FALSE(options.cameras[1].canChangeSettings);
    EXPECT_EQ(MacText(options.cameras[3].record), "02:00:00:00:00:04");
    EXPECT_EQ(FieldText(options.cameras[3].record.szPassword), "pw");
}

TEST_F(CamsimConfigFile, NamesTheLineOfABadValue)
{
    // The blank line is counted, so the bad port sits on the third line and the reason must name
    // "path:3".
    Write("1:port=81\n\n3:port=99999\n");
    ProgramOptions options;
    std::string why;
    EXPECT_FALSE(ParseCommandLine({"--config", m_path}, &options, &why));
    EXPECT_NE(why.find(m_path + ":3"), std::string::npos) << why;
}

}  // namespace
}  // namespace camsim
