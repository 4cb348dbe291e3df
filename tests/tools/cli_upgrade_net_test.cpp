// vistrel-cli status and upgrade, run in-process against simulated cameras;
// the upgrade runs on a clock 200 times faster than real time.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cgi/web_sim.h"
#include "cli.h"
#include "support/scaled_clock.h"
#include "upgrade_command.h"

namespace {

using Args = std::vector<std::string>;

struct Outcome {
    int code;
    std::string out;
    std::string err;
};

Outcome Cli(const Args& args)
{
    std::ostringstream out;
    std::ostringstream err;
    const int code = RunCli(args, out, err);
    return {code, out.str(), err.str()};
}

Outcome Upgrade(const Args& args, IClock& clock)
{
    std::ostringstream out;
    std::ostringstream err;
    const int code = RunUpgradeWithClock(args, out, err, clock);
    return {code, out.str(), err.str()};
}

const Args kCamera = {"--ip", "127.0.1.1", "--user", "admin", "--password", ""};

Args With(Args more)
{
    Args args = kCamera;
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

Args UpgradeWith(Args more)
{
    Args args = With(std::move(more));
    args.insert(args.begin(), "upgrade");
    return args;
}

class CliBadArgumentsTest : public testing::TestWithParam<Args> {};

TEST_P(CliBadArgumentsTest, ExitTwoWithAMessage)
{
    const Outcome outcome = Cli(GetParam());
    EXPECT_EQ(outcome.code, CLI_BAD_ARGUMENTS);
    EXPECT_FALSE(outcome.err.empty());
    EXPECT_TRUE(outcome.out.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliBadArgumentsTest,
    testing::Values(Args{"status", "--ip", "127.0.1.1", "--user", "admin"},
                    Args{"status", "--ip", "127.0.1.1", "--user", "admin", "--password", "", "--port", "70000"},
                    Args{"status", "--ip", "127.0.1.1", "--user", std::string(64, 'u'), "--password", ""},
                    Args{"status", "--ip"}, Args{"status", "--bogus"}, Args{"upgrade", "--smart"},
                    UpgradeWith({}), UpgradeWith({"--smart"}),
                    UpgradeWith({"--smart", "--version", "1", "--system", "f.bin"}),
                    UpgradeWith({"--system", "f.bin", "--version", "1"}),
                    UpgradeWith({"--system", "f.bin", "--force"}),
                    UpgradeWith({"--smart", "--version", "1", "--firmware-server", "http://host"}),
                    UpgradeWith({"--webui", std::string(300, 'p')})));

TEST(CliStatusNetTest, PrintsVersionOrTheFailureMeaning)
{
    WebSim sim(WebCameras(1));
    ASSERT_TRUE(sim.Started());
    Args args = kCamera;
    args.insert(args.begin(), "status");
    Outcome outcome = Cli(args);
    EXPECT_EQ(outcome.code, CLI_OK) << outcome.err;
    EXPECT_EQ(outcome.out, "sys_ver=" + std::string(FieldText(sim.Camera(1).record.szVersion)) + "\n");

    outcome = Cli({"status", "--ip", "127.0.1.1", "--user", "admin", "--password", "wrong"});
    EXPECT_EQ(outcome.code, CLI_FAILED);
    EXPECT_NE(outcome.err.find("CGI_RET_AUTH_FAILED (3)"), std::string::npos) << outcome.err;

    outcome = Cli({"status", "--ip", "127.0.1.5", "--user", "admin", "--password", ""});
    EXPECT_EQ(outcome.code, CLI_FAILED);
    EXPECT_NE(outcome.err.find("CGI_RET_CONNECT_FAILED (7)"), std::string::npos) << outcome.err;
}

class CliUpgradeNetTest : public testing::Test {
protected:
    ScaledClock clock{200};
};

TEST_F(CliUpgradeNetTest, SmartUpgradePrintsStatusesAndEndsDone)
{
    auto cameras = WebCameras(1);
    cameras[0].restartMs = 10000;
    WebSim sim(std::move(cameras), &clock);
    ASSERT_TRUE(sim.Started());
    const std::string version(FieldText(sim.Camera(1).record.szVersion));
    const Outcome outcome =
        Upgrade(With({"--smart", "--version", version, "--firmware-server", sim.FirmwareBase()}), clock);
    EXPECT_EQ(outcome.code, CLI_OK) << outcome.err;
    EXPECT_NE(outcome.out.find("UPGD_ST_BEGIN (-1)"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("UPGD_ST_SYSFW_REBOOTING (36) "), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("UPGD_ST_DONE (38)\n"), std::string::npos) << outcome.out;
    EXPECT_EQ(sim.Camera(1).downloads.size(), 1u);
}

TEST_F(CliUpgradeNetTest, SameVersionIsDeclinedUnlessForced)
{
    camsim::FirmwareServerOptions firmware;
    WebSim sim(WebCameras(1), &clock, firmware);
    ASSERT_TRUE(sim.Started());
    const std::string version(FieldText(sim.Camera(1).record.szVersion));
    // The server offers what the camera has.
    sim.Change(1, [&](camsim::SimCamera& camera) { PutFieldText(camera.record.szVersion, camsim::NextVersion(version)); });
    Outcome outcome = Upgrade(With({"--smart", "--version", version, "--firmware-server", sim.FirmwareBase()}), clock);
    EXPECT_EQ(outcome.code, CLI_FAILED);
    EXPECT_NE(outcome.err.find("UPGD_ST_CANCELLED (28)"), std::string::npos) << outcome.err;
    EXPECT_TRUE(sim.Camera(1).downloads.empty());

    outcome = Upgrade(With({"--smart", "--version", version, "--firmware-server", sim.FirmwareBase(), "--force"}),
                      clock);
    EXPECT_EQ(outcome.code, CLI_OK) << outcome.err;
    EXPECT_EQ(sim.Camera(1).downloads.size(), 1u);
}

TEST_F(CliUpgradeNetTest, ManualUploadFailuresExitOneWithTheCode)
{
    WebSim sim(WebCameras(1), &clock);
    ASSERT_TRUE(sim.Started());
    TempFile file(4000);
    Outcome outcome = Upgrade({"--ip", "127.0.1.1", "--user", "admin", "--password", "nope", "--system", file.Path()},
                              clock);
    EXPECT_EQ(outcome.code, CLI_FAILED);
    EXPECT_NE(outcome.err.find("CGI_RET_AUTH_FAILED (3)"), std::string::npos) << outcome.err;

    outcome = Upgrade(With({"--webui", file.Path() + ".missing"}), clock);
    EXPECT_EQ(outcome.code, CLI_FAILED);
    EXPECT_NE(outcome.err.find("UPGD_ST_WEBUI_FAILED (34)"), std::string::npos) << outcome.err;
}

TEST_F(CliUpgradeNetTest, ManualWebUiUploadEndsDone)
{
    auto cameras = WebCameras(1);
    cameras[0].restartMs = 5000;
    WebSim sim(std::move(cameras), &clock);
    ASSERT_TRUE(sim.Started());
    TempFile file(4000);
    const Outcome outcome = Upgrade(With({"--webui", file.Path()}), clock);
    EXPECT_EQ(outcome.code, CLI_OK) << outcome.err;
    EXPECT_NE(outcome.out.find("UPGD_ST_WEBUI_REBOOTING (33)"), std::string::npos) << outcome.out;
    ASSERT_EQ(sim.Camera(1).uploads.size(), 1u);
    EXPECT_EQ(sim.Camera(1).uploads[0].fileStart, file.Bytes());
}

}  // namespace
