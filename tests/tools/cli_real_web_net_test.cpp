// SPDX-License-Identifier: GPL-3.0-or-later
// vistrel-cli status and upgrade, run in-process against real web servers
// (lighttpd and busybox httpd) playing a camera with shell CGIs; each case runs
// once per server. Upgrades run on a clock 200 times faster than real time, so
// a camera's restart lasts a fraction of a second.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "cgi/web_sim.h"
#include "cli.h"
#include "common/real_web_gtest.h"
#include "support/scaled_clock.h"
#include "upgrade_command.h"

namespace {

using Args = std::vector<std::string>;

// None failed, but a camera came back with the version it had.
constexpr int kExitSameVersion = 3;

// The exit code, with standard output and error output captured as text.
struct Outcome {
    int code;
    std::string out;
    std::string err;
};

// Standard input is the given empty stream, and the environment lookup answers nothing for any
// name, so the password comes only from the arguments. Only the stream's address is kept, so the
// caller's stream must outlive the input.
CliInput NoInput(std::istringstream& in)
{
    CliInput input;
    input.in = &in;
    input.env = [](const char*) -> std::optional<std::string> { return std::nullopt; };
    return input;
}

// Runs the whole command line through RunCli.
Outcome Status(const Args& args)
{
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    const int code = RunCli(args, NoInput(in), out, err);
    return {code, out.str(), err.str()};
}

// Runs the upgrade through RunUpgradeWithClock, so every wait goes through the given clock rather
// than real time.
Outcome Upgrade(const Args& args, IClock& clock)
{
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    const int code = RunUpgradeWithClock(args, NoInput(in), out, err, clock);
    return {code, out.str(), err.str()};
}

struct StatusCase {
    const char* name;
    StatusMode mode;
    const char* password;
    // Removes get_status.cgi from the server, so the request gets 404 Not Found.
    bool cgiMissing;
    int code;
    const char* out;      // all of standard output
    const char* errPart;  // in the error output; nullptr: it is empty
};

void PrintTo(const StatusCase& c, std::ostream* os)
{
    *os << c.name;
}

class CliRealWebStatusTest : public testing::TestWithParam<std::tuple<RealServerKind, StatusCase>> {};

TEST_P(CliRealWebStatusTest, VersionOnlyFromACameraAnswer)
{
    const auto& [kind, c] = GetParam();
    std::unique_ptr<RealWebServer> server;
    // Skips the case when this kind of server cannot be started here.
    START_REAL_SERVER_OR_SKIP(server, kind);
    server->SetStatusMode(c.mode);
    if (c.cgiMissing)
        server->RemoveFile("get_status.cgi");
    // Most cases pass an empty password. "wrong" is the case the server refuses with
    // CGI_RET_AUTH_FAILED.
    const Outcome outcome = Status({"status", "--ip", server->Address(), "--user", "admin", "--password", c.password});
    EXPECT_EQ(outcome.code, c.code) << outcome.err;
    EXPECT_EQ(outcome.out, c.out);
    // errPart nullptr demands empty error output. Otherwise it only has to appear somewhere in it.
    if (c.errPart) {
        EXPECT_NE(outcome.err.find(c.errPart), std::string::npos) << outcome.err;
    } else {
        EXPECT_EQ(outcome.err, "");
    }
}

// Each status case runs against both servers. The test name is the server's name, "_", then the
// case name.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliRealWebStatusTest,
    testing::Combine(
        testing::Values(RealServerKind::Lighttpd, RealServerKind::Busybox),
        testing::Values(
            StatusCase{"Version", StatusMode::Normal, "", false, CLI_OK, "sys_ver=1.2.3.4\n", nullptr},
            StatusCase{"InPieces", StatusMode::Pieces, "", false, CLI_OK, "sys_ver=1.2.3.4\n", nullptr},
            StatusCase{"WrongAccount", StatusMode::Normal, "wrong", false, CLI_FAILED, "", "CGI_RET_AUTH_FAILED (3)"},
            StatusCase{"MissingCgi", StatusMode::Normal, "", true, CLI_FAILED, "", "web server answered 404 Not Found"},
            StatusCase{"ErrorPageWithValues", StatusMode::Status500, "", false, CLI_FAILED, "",
                       "web server answered 500 Internal Server Error"},
            StatusCase{"NoVersion", StatusMode::NoVersion, "", false, CLI_FAILED, "", "has no firmware version"})),
    [](const auto& info) { return RealServerTestName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name; });

// System and WebUi upload the local file to a CGI on the camera. Smart and SmartForced point the
// camera at a firmware document on a firmware server, and SmartForced adds --force.
enum class Job { System, WebUi, Smart, SmartForced };

struct UpgradeCase {
    const char* name;
    Job job;
    StatusMode mode;
    const char* password;
    const char* latest;       // the firmware document's version
    const char* nextVersion;  // the camera's after its restart; "": the same
    StatusMode modeAfter;     // how its status answers after the restart
    bool sends;               // the firmware reaches the camera
    int code;
    const char* outPart;  // in standard and error output together
};

void PrintTo(const UpgradeCase& c, std::ostream* os)
{
    *os << c.name;
}

class CliRealWebUpgradeTest : public testing::TestWithParam<std::tuple<RealServerKind, UpgradeCase>> {
protected:
    // Each case gets its own clock, created with the fixture.
    ScaledClock clock{200};
};

TEST_P(CliRealWebUpgradeTest, ExitCodeSaysWhatHappened)
{
    const auto& [kind, c] = GetParam();
    std::unique_ptr<RealWebServer> server;
    START_REAL_SERVER_OR_SKIP(server, kind);
    server->SetStatusMode(c.mode);
    // An empty nextVersion keeps the version across the restart. In these cases that leads to
    // kExitSameVersion and UPGD_ST_SAME_VERSION.
    server->SetNextVersion(c.nextVersion);
    server->SetStatusModeAfterRestart(c.modeAfter);
    // The firmware-information document, served as a plain file.
    ASSERT_TRUE(server->PutFile("firmware/1.2.3.4/cn",
                                std::string("{\"name\": \"") + c.latest + "\", \"download_server\": \"127.0.3.9\", " +
                                    "\"download_file\": \"/firmware/1.2.3.4/" + c.latest + ".bin\"}\n"));
    // A 4000-byte local file. Its bytes are later compared with what the upload CGI received.
    TempFile file(4000);
    Args args = {"--ip", server->Address(), "--user", "admin", "--password", c.password};
    switch (c.job) {
    case Job::System: args.insert(args.end(), {"--system", file.Path()}); break;
    case Job::WebUi: args.insert(args.end(), {"--webui", file.Path()}); break;
    case Job::Smart: args.insert(args.end(), {"--smart", "--firmware-server", server->BaseUrl()}); break;
    case Job::SmartForced:
        args.insert(args.end(), {"--smart", "--firmware-server", server->BaseUrl(), "--force"});
        break;
    }
    const Outcome outcome = Upgrade(args, clock);
    // On failure, this shows the server's request log next to both outputs.
    EXPECT_EQ(outcome.code, c.code) << outcome.out << outcome.err << server->RequestLog();
    EXPECT_NE((outcome.out + outcome.err).find(c.outPart), std::string::npos) << outcome.out << outcome.err;
    // A failed upgrade must not print the done state anywhere in standard output.
    if (c.code == CLI_FAILED) {
        EXPECT_EQ(outcome.out.find("UPGD_ST_DONE"), std::string::npos) << outcome.out;
    }

    if (c.job == Job::System || c.job == Job::WebUi) {
        const char* cgi = c.job == Job::System ? "upgrade_firmware" : "upgrade_htmls";
        // sends is true only if the CGI received exactly the file's bytes. false means nothing
        // arrived, or something else did.
        EXPECT_EQ(server->UploadedFile(cgi) == file.Bytes(), c.sends);
    } else {
        // Smart jobs are judged by whether the server logged a download of the .bin path that the
        // firmware document names.
        EXPECT_EQ(server->Downloads().find("/firmware/1.2.3.4/" + std::string(c.latest) + ".bin") != std::string::npos,
                  c.sends)
            << server->Downloads();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliRealWebUpgradeTest,
    testing::Combine(
        testing::Values(RealServerKind::Lighttpd, RealServerKind::Busybox),
        testing::Values(
            UpgradeCase{"SystemNewVersion", Job::System, StatusMode::Normal, "", "1.2.3.5", "1.2.3.5",
                        StatusMode::Normal, true, CLI_OK, "UPGD_ST_DONE (38)"},
            UpgradeCase{"SystemSameVersion", Job::System, StatusMode::Normal, "", "1.2.3.5", "", StatusMode::Normal,
                        true, kExitSameVersion, "UPGD_ST_SAME_VERSION (42)"},
            UpgradeCase{"SystemWrongAccount", Job::System, StatusMode::Normal, "wrong", "1.2.3.5", "1.2.3.5",
                        StatusMode::Normal, false, CLI_FAILED, "CGI_RET_AUTH_FAILED (3)"},
            UpgradeCase{"SystemStatusInPieces", Job::System, StatusMode::Pieces, "", "1.2.3.5", "1.2.3.5",
                        StatusMode::Pieces, true, CLI_OK, "UPGD_ST_DONE (38)"},
            // The camera takes the file but its status then has no version: never a success.
            UpgradeCase{"SystemBackWithoutVersion", Job::System, StatusMode::Normal, "", "1.2.3.5", "1.2.3.5",
                        StatusMode::NoVersion, true, CLI_FAILED, "CGI_RET_NO_VERSION (41)"},
            UpgradeCase{"WebUi", Job::WebUi, StatusMode::Normal, "", "1.2.3.5", "", StatusMode::Normal, true, CLI_OK,
                        "UPGD_ST_WEBUI_REBOOTING"},
            UpgradeCase{"Smart", Job::Smart, StatusMode::Normal, "", "1.2.3.5", "1.2.3.5", StatusMode::Normal, true,
                        CLI_OK, "UPGD_ST_DONE (38)"},
            UpgradeCase{"SmartForcedAtLatest", Job::SmartForced, StatusMode::Normal, "", "1.2.3.4", "",
                        StatusMode::Normal, true, kExitSameVersion, "UPGD_ST_SAME_VERSION (42)"},
            UpgradeCase{"SmartWithoutVersion", Job::Smart, StatusMode::NoVersion, "", "1.2.3.5", "1.2.3.5",
                        StatusMode::NoVersion, false, CLI_FAILED, "CGI_RET_NO_VERSION (41)"})),
    [](const auto& info) { return RealServerTestName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name; });

}  // namespace
