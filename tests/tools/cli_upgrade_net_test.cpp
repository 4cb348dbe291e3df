// SPDX-License-Identifier: GPL-3.0-or-later
// vistrel-cli status and upgrade, run in-process against simulated cameras;
// the upgrade runs on a clock 200 times faster than real time. Standard input
// and the environment are handed in: empty unless a test says otherwise.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cgi/web_sim.h"
#include "cli.h"
#include "support/scaled_clock.h"
#include "upgrade_command.h"

namespace {

using Args = std::vector<std::string>;

// Result of one in-process run: the exit code plus everything written to standard output and
// standard error, which the tests match against CLI_* codes and substrings.
struct Outcome {
    int code;
    std::string out;
    std::string err;
};

// What the command finds on standard input and in its environment.
struct Given {
    // Read as standard input; the empty default means nothing is there, which the password cases
    // expect to be a bad-arguments error when --password-stdin is given.
    std::string stdinText;
    // The only variables the command can see; a name missing from the map reads as unset
    // (nullopt), which differs from a name mapped to "" (the EmptyVariable case accepts that as an
    // empty password).
    std::map<std::string, std::string> env;
};

// Runs fn with a CliInput made of given; out and err are captured.
template <typename Fn>
Outcome WithInput(const Given& given, Fn fn)
{
    // The stream and the lambda below both point into this frame and into given, so the CliInput
    // is valid only while fn runs; fn must not keep it.
    std::istringstream in(given.stdinText);
    CliInput input;
    input.in = &in;
    // The const char* name converts to std::string for the lookup; a found value is copied out, so
    // the command never holds a reference into the map.
    input.env = [&](const char* name) -> std::optional<std::string> {
        const auto found = given.env.find(name);
        if (found == given.env.end())
            return std::nullopt;
        return found->second;
    };
    std::ostringstream out;
    std::ostringstream err;
    // fn runs synchronously, so both streams are complete when they are copied into the Outcome.
    const int code = fn(input, out, err);
    return {code, out.str(), err.str()};
}

// Goes through the full dispatcher, so the first argument picks the command ("status", "upgrade");
// no clock is injected here.
Outcome Cli(const Args& args, const Given& given = {})
{
    return WithInput(given, [&](const CliInput& input, std::ostream& out, std::ostream& err) {
        return RunCli(args, input, out, err);
    });
}

// Calls the upgrade command directly, so args must not start with "upgrade", and every wait in it
// runs on the given clock instead of real time.
Outcome Upgrade(const Args& args, IClock& clock, const Given& given = {})
{
    return WithInput(given, [&](const CliInput& input, std::ostream& out, std::ostream& err) {
        return RunUpgradeWithClock(args, input, out, err, clock);
    });
}

// The login that simulated camera 1 accepts in the status test below; callers append the command's
// own options after it.
const Args kCamera = {"--ip", "127.0.1.1", "--user", "admin", "--password", ""};

Args With(Args more)
{
    Args args = kCamera;
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Puts "upgrade" first so the list suits Cli; UpgradeWith({}) is a login with no upgrade mode at
// all, one of the rejected cases below.
Args UpgradeWith(Args more)
{
    Args args = With(std::move(more));
    args.insert(args.begin(), "upgrade");
    return args;
}

class CliBadArgumentsTest : public testing::TestWithParam<Args> {};

TEST_P(CliBadArgumentsTest, ExitTwoWithAMessage)
{
    // No Given, so standard input and the environment are both empty for every case.
    const Outcome outcome = Cli(GetParam());
    EXPECT_EQ(outcome.code, CLI_BAD_ARGUMENTS);
    EXPECT_FALSE(outcome.err.empty());
    // A rejected command writes nothing to standard output, only its message to standard error.
    EXPECT_TRUE(outcome.out.empty());
}

// Cases cover a missing password, a port above 65535, a 64-byte user, an option without its value,
// unknown options, an empty version, modes or options the upgrade refuses together, a 300-byte
// path, and --password-stdin with nothing on standard input.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliBadArgumentsTest,
    testing::Values(Args{"status", "--ip", "127.0.1.1", "--user", "admin"},
                    Args{"status", "--ip", "127.0.1.1", "--user", "admin", "--password", "", "--port", "70000"},
                    Args{"status", "--ip", "127.0.1.1", "--user", std::string(64, 'u'), "--password", ""},
                    Args{"status", "--ip"}, Args{"status", "--bogus"}, Args{"upgrade", "--smart"},
                    UpgradeWith({}), UpgradeWith({"--smart", "--version", ""}),
                    UpgradeWith({"--smart", "--version", "1", "--system", "f.bin"}),
                    UpgradeWith({"--system", "f.bin", "--version", "1"}),
                    UpgradeWith({"--system", "f.bin", "--force"}),
                    UpgradeWith({"--smart", "--version", "1", "--firmware-server", "http://host"}),
                    UpgradeWith({"--webui", std::string(300, 'p')}),
                    Args{"status", "--ip", "127.0.1.1", "--user", "admin", "--password", "", "--password-stdin"},
                    // Without anything on standard input, no password was given.
                    Args{"status", "--ip", "127.0.1.1", "--user", "admin", "--password-stdin"},
                    Args{"upgrade", "--ip", "127.0.1.1", "--user", "admin", "--password-stdin", "--webui", "f.bin"}));

TEST(CliStatusNetTest, PrintsVersionOrTheFailureMeaning)
{
    // One simulated camera; Started is asserted first so that a failure to start is not reported
    // as a command failure.
    WebSim sim(WebCameras(1));
    ASSERT_TRUE(sim.Started());
    Args args = kCamera;
    args.insert(args.begin(), "status");
    Outcome outcome = Cli(args);
    EXPECT_EQ(outcome.code, CLI_OK) << outcome.err;
    // The whole output must be exactly one line, sys_ver= followed by the camera's version.
    EXPECT_EQ(outcome.out, "sys_ver=" + std::string(FieldText(sim.Camera(1).record.szVersion)) + "\n");

    // A wrong password exits with CLI_FAILED, and the message carries both the result's name and
    // its number.
    outcome = Cli({"status", "--ip", "127.0.1.1", "--user", "admin", "--password", "wrong"});
    EXPECT_EQ(outcome.code, CLI_FAILED);
    EXPECT_NE(outcome.err.find("CGI_RET_AUTH_FAILED (3)"), std::string::npos) << outcome.err;

    outcome = Cli({"status", "--ip", "127.0.1.5", "--user", "admin", "--password", ""});
    EXPECT_EQ(outcome.code, CLI_FAILED);
    EXPECT_NE(outcome.err.find("CGI_RET_CONNECT_FAILED (7)"), std::string::npos) << outcome.err;
}

// The password from an option, standard input or the environment: camera 1
// wants "s3cret", camera 2 an empty password.
struct PasswordCase {
    // Also becomes the generated test name through the lambda at the end of the instantiation, so
    // each name must be unique.
    const char* name;
    Args options;  // after --ip and --user
    Given given;
    // Expected exit code; CLI_BAD_ARGUMENTS also triggers the check that no camera was contacted.
    int code;
    const char* errorPart;  // in the error output; nullptr when it is empty
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const PasswordCase& c, std::ostream* os)
{
    *os << c.name;
}

class CliPasswordTest : public testing::TestWithParam<PasswordCase> {};

TEST_P(CliPasswordTest, ReachesTheCameraFromWhereItWasGiven)
{
    const PasswordCase& c = GetParam();
    auto cameras = WebCameras(2);
    PutFieldText(cameras[0].record.szPassword, "s3cret");
    WebSim sim(std::move(cameras));
    ASSERT_TRUE(sim.Started());
    // No password option here: each case supplies its address and password source in options.
    Args args = {"status", "--user", "admin"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Outcome outcome = Cli(args, c.given);
    EXPECT_EQ(outcome.code, c.code) << outcome.err;
    if (c.errorPart)
        EXPECT_NE(outcome.err.find(c.errorPart), std::string::npos) << outcome.err;
    else
        EXPECT_EQ(outcome.err, "");
    // Bad arguments must be rejected before any request goes out; the two cameras are summed so
    // the check holds whichever address the case used.
    if (c.code == CLI_BAD_ARGUMENTS) {
        EXPECT_EQ(sim.Camera(1).statusRequests + sim.Camera(2).statusRequests, 0u);
    }
}

const Args kCamera1 = {"--ip", "127.0.1.1"};
const Args kCamera2 = {"--ip", "127.0.1.2"};

Args Plus(Args args, const Args& more)
{
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Together these fix the rules: an option or standard input wins over VISTREL_PASSWORD, only the
// first line is read, its line end is dropped but a trailing blank is kept, and 64 bytes is
// rejected while 63 is the limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliPasswordTest,
    testing::Values(
        PasswordCase{"Option", Plus(kCamera1, {"--password", "s3cret"}), {}, CLI_OK, nullptr},
        PasswordCase{"StandardInput", Plus(kCamera1, {"--password-stdin"}), {"s3cret\n", {}}, CLI_OK, nullptr},
        PasswordCase{"StandardInputWithoutLineEnd", Plus(kCamera1, {"--password-stdin"}), {"s3cret", {}}, CLI_OK,
                     nullptr},
        PasswordCase{"OnlyTheFirstLine", Plus(kCamera1, {"--password-stdin"}), {"s3cret\nmore\n", {}}, CLI_OK,
                     nullptr},
        PasswordCase{"BlanksInTheLineAreKept", Plus(kCamera1, {"--password-stdin"}), {"s3cret \n", {}}, CLI_FAILED,
                     "CGI_RET_AUTH_FAILED (3)"},
        PasswordCase{"Environment", kCamera1, {"", {{"VISTREL_PASSWORD", "s3cret"}}}, CLI_OK, nullptr},
        PasswordCase{"OptionBeforeEnvironment", Plus(kCamera1, {"--password", "s3cret"}),
                     {"", {{"VISTREL_PASSWORD", "wrong"}}}, CLI_OK, nullptr},
        PasswordCase{"StandardInputBeforeEnvironment", Plus(kCamera1, {"--password-stdin"}),
                     {"s3cret\n", {{"VISTREL_PASSWORD", "wrong"}}}, CLI_OK, nullptr},
        PasswordCase{"EmptyOption", Plus(kCamera2, {"--password", ""}), {}, CLI_OK, nullptr},
        PasswordCase{"EmptyLine", Plus(kCamera2, {"--password-stdin"}), {"\n", {}}, CLI_OK, nullptr},
        PasswordCase{"EmptyVariable", kCamera2, {"", {{"VISTREL_PASSWORD", ""}}}, CLI_OK, nullptr},
        PasswordCase{"NoneGiven", kCamera2, {}, CLI_BAD_ARGUMENTS, "VISTREL_PASSWORD"},
        PasswordCase{"NothingOnStandardInput", Plus(kCamera2, {"--password-stdin"}), {}, CLI_BAD_ARGUMENTS,
                     "standard input"},
        PasswordCase{"BothOptions", Plus(kCamera2, {"--password", "", "--password-stdin"}), {"\n", {}},
                     CLI_BAD_ARGUMENTS, "not both"},
        PasswordCase{"LineTooLong", Plus(kCamera2, {"--password-stdin"}), {std::string(64, 'p') + "\n", {}},
                     CLI_BAD_ARGUMENTS, "at most 63 bytes"},
        PasswordCase{"VariableTooLong", kCamera2, {"", {{"VISTREL_PASSWORD", std::string(64, 'p')}}},
                     CLI_BAD_ARGUMENTS, "at most 63 bytes"}),
    [](const testing::TestParamInfo<PasswordCase>& info) { return info.param.name; });

class CliUpgradeNetTest : public testing::Test {
protected:
    // Shared by the simulator and the command, so a camera's restartMs of 10000 passes in about 50
    // ms of real time while both sides agree on elapsed time.
    ScaledClock clock{200};
};

TEST_F(CliUpgradeNetTest, SmartUpgradePrintsStatusesAndEndsDone)
{
    auto cameras = WebCameras(1);
    cameras[0].restartMs = 10000;
    // Passing the fixture's clock keeps the camera's restart timing and the command's waits on the
    // same scaled time.
    WebSim sim(std::move(cameras), &clock);
    ASSERT_TRUE(sim.Started());
    // Read before the upgrade; given as --version, so the command does not have to ask the camera.
    const std::string version(FieldText(sim.Camera(1).record.szVersion));
    const Outcome outcome =
        Upgrade(With({"--smart", "--version", version, "--firmware-server", sim.FirmwareBase()}), clock);
    EXPECT_EQ(outcome.code, CLI_OK) << outcome.err;
    // Statuses are printed by name and number; the space after REBOOTING and the line end after
    // DONE show where extra text may and may not follow.
    EXPECT_NE(outcome.out.find("UPGD_ST_BEGIN (-1)"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("UPGD_ST_SYSFW_REBOOTING (36) "), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("UPGD_ST_DONE (38)\n"), std::string::npos) << outcome.out;
    // Exactly one firmware download, so the smart upgrade did not retry.
    EXPECT_EQ(sim.Camera(1).downloads.size(), 1u);
    // The summary row: the camera, its version before and after, the result.
    EXPECT_NE(outcome.out.find("\n127.0.1.1:80  " + version + "  " + camsim::NextVersion(version) +
                               "  UPGD_ST_DONE (38): "),
              std::string::npos)
        << outcome.out;
}

// Without --version the smart upgrade asks the camera for its version first.
TEST_F(CliUpgradeNetTest, SmartUpgradeWithoutVersionAsksTheCamera)
{
    auto cameras = WebCameras(1);
    cameras[0].restartMs = 10000;
    WebSim sim(std::move(cameras), &clock);
    ASSERT_TRUE(sim.Started());
    // Without --version the run must still end DONE after the same single download.
    const Outcome outcome = Upgrade(With({"--smart", "--firmware-server", sim.FirmwareBase()}), clock);
    EXPECT_EQ(outcome.code, CLI_OK) << outcome.err;
    EXPECT_NE(outcome.out.find("UPGD_ST_DONE (38)\n"), std::string::npos) << outcome.out;
    EXPECT_EQ(sim.Camera(1).downloads.size(), 1u);
}

TEST_F(CliUpgradeNetTest, SameVersionIsDeclinedUnlessForced)
{
    camsim::FirmwareServerOptions firmware;
    WebSim sim(WebCameras(1), &clock, firmware);
    ASSERT_TRUE(sim.Started());
    const std::string version(FieldText(sim.Camera(1).record.szVersion));
    // The server offers what the camera has, and a forced upgrade installs it again.
    sim.Change(1, [&](camsim::SimCamera& camera) {
        PutFieldText(camera.record.szVersion, camsim::NextVersion(version));
        camera.newVersion = camsim::NextVersion(version);
    });
    // Not forced, the upgrade is cancelled before anything is downloaded and the run exits with
    // CLI_FAILED.
    Outcome outcome = Upgrade(With({"--smart", "--version", version, "--firmware-server", sim.FirmwareBase()}), clock);
    EXPECT_EQ(outcome.code, CLI_FAILED);
    EXPECT_NE(outcome.err.find("UPGD_ST_CANCELLED (28)"), std::string::npos) << outcome.err;
    EXPECT_TRUE(sim.Camera(1).downloads.empty());

    // Forced, the camera takes the firmware and comes back as it was: no upgrade, no failure.
    outcome = Upgrade(With({"--smart", "--version", version, "--firmware-server", sim.FirmwareBase(), "--force"}),
                      clock);
    // A forced reinstall of the same version has its own exit code, distinct from both CLI_OK and
    // CLI_FAILED.
    EXPECT_EQ(outcome.code, CLI_SAME_VERSION) << outcome.err;
    EXPECT_NE(outcome.err.find("UPGD_ST_SAME_VERSION (42): the camera restarted with the same version"),
              std::string::npos)
        << outcome.err;
    // One download in total: the cancelled run added none, the forced one exactly one.
    EXPECT_EQ(sim.Camera(1).downloads.size(), 1u);
}

TEST_F(CliUpgradeNetTest, ManualUploadFailuresExitOneWithTheCode)
{
    WebSim sim(WebCameras(1), &clock);
    ASSERT_TRUE(sim.Started());
    TempFile file(4000);
    // The wrong password "nope" fails at the login, before any of the 4000-byte file is sent.
    Outcome outcome = Upgrade({"--ip", "127.0.1.1", "--user", "admin", "--password", "nope", "--system", file.Path()},
                              clock);
    EXPECT_EQ(outcome.code, CLI_FAILED);
    EXPECT_NE(outcome.err.find("CGI_RET_AUTH_FAILED (3)"), std::string::npos) << outcome.err;

    // A path that does not exist is reported as a failed web UI upgrade (CLI_FAILED), not as a bad
    // argument.
    outcome = Upgrade(With({"--webui", file.Path() + ".missing"}), clock);
    EXPECT_EQ(outcome.code, CLI_FAILED);
    EXPECT_NE(outcome.err.find("UPGD_ST_WEBUI_FAILED (34)"), std::string::npos) << outcome.err;
}

TEST_F(CliUpgradeNetTest, ManualWebUiUploadEndsDone)
{
    auto cameras = WebCameras(1);
    cameras[0].restartMs = 5000;
    // The camera accepts only "s3cret", so success proves the line from standard input reached the
    // login.
    PutFieldText(cameras[0].record.szPassword, "s3cret");
    WebSim sim(std::move(cameras), &clock);
    ASSERT_TRUE(sim.Started());
    TempFile file(4000);
    const Outcome outcome = Upgrade({"--ip", "127.0.1.1", "--user", "admin", "--password-stdin", "--webui", file.Path()},
                                    clock, {"s3cret\n", {}});
    EXPECT_EQ(outcome.code, CLI_OK) << outcome.err;
    EXPECT_NE(outcome.out.find("UPGD_ST_WEBUI_REBOOTING (33)"), std::string::npos) << outcome.out;
    ASSERT_EQ(sim.Camera(1).uploads.size(), 1u);
    // The start of what the camera received must match the file's bytes, so the upload carried
    // this file's contents.
    EXPECT_EQ(sim.Camera(1).uploads[0].fileStart, file.Bytes());
}

}  // namespace
