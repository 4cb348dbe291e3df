// vistrel-cli upgrade: one upgrade job on the engine, watched once a second.
#include "upgrade_command.h"

#include <string>
#include <vector>

#include "camera_args.h"
#include "cgi/http_text.h"
#include "cgi/upgrade_handle.h"
#include "cli.h"
#include "support/delay_func.h"
#include "upgrade_watch.h"

namespace {

const char* const kUsage =
    "usage: vistrel-cli upgrade --ip ADDR [--port N] --user U [--password-stdin | --password P]\n"
    "           (--smart --version V [--firmware-server URL] [--force] | --system FILE | --webui FILE)\n";

struct UpgradeOptions {
    CameraArgs camera;
    UpgradeTaskInfo task{};
    std::string serverBase = FIRMWARE_SERVER_BASE_URL;
    bool force = false;
};

// Without anyone to ask, an upgrade to the version the camera already has is
// declined unless --force was given.
void Decline(void* engine)
{
    static_cast<CUpgradeHandle*>(engine)->AnswerConfirmation(false);
}

bool Bad(std::ostream& err, const std::string& text)
{
    err << "vistrel-cli upgrade: " << text << '\n' << kUsage;
    return false;
}

bool ParseOptions(const std::vector<std::string>& args, const CliInput& input, UpgradeOptions& options,
                  std::ostream& err)
{
    bool sawVersion = false;
    bool sawServer = false;
    int jobs = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        const int taken = TakeCameraOption("upgrade", args, i, options.camera, err);
        if (taken < 0)
            return false;
        if (taken > 0)
            continue;
        const std::string& name = args[i];
        if (name == "--smart") {
            ++jobs;
            options.task.nMode = UPGD_MODE_SMART;
            options.task.nSource = UPGD_SOURCE_CAMERA_DOWNLOAD;
            options.task.bSystemFirmware = 1;
            continue;
        }
        if (name == "--force") {
            options.force = true;
            continue;
        }
        if (name != "--version" && name != "--firmware-server" && name != "--system" && name != "--webui")
            return Bad(err, "unknown option '" + name + "'");
        if (i + 1 >= args.size())
            return Bad(err, name + " needs a value");
        const std::string& value = args[++i];
        if (name == "--version") {
            if (value.empty() || !PutConnText(options.task.szVersion, value))
                return Bad(err, "--version takes 1 to " + std::to_string(sizeof options.task.szVersion - 1) + " bytes");
            sawVersion = true;
        } else if (name == "--firmware-server") {
            cgi::UrlParts parts;
            if (!cgi::ParseUrl(value, &parts) || parts.path != "/" || value.rfind("http://", 0) != 0)
                return Bad(err, "--firmware-server needs a base URL such as http://HOST:PORT/, not '" + value + "'");
            options.serverBase = value;
            sawServer = true;
        } else {
            ++jobs;
            // The engine hands the path on in a 255-byte field.
            const bool system = name == "--system";
            char (&field)[512] = system ? options.task.szSystemFile : options.task.szWebUiFile;
            if (value.empty() || value.size() > 255 || !PutConnText(field, value))
                return Bad(err, name + " takes a path of 1 to 255 bytes");
            options.task.nMode = UPGD_MODE_DIRECT;
            options.task.nSource = UPGD_SOURCE_UPLOAD;
            (system ? options.task.bSystemFirmware : options.task.bWebUi) = 1;
        }
    }
    if (jobs != 1)
        return Bad(err, "give exactly one of --smart, --system and --webui");
    const bool smart = options.task.nMode == UPGD_MODE_SMART;
    if (smart != sawVersion)
        return Bad(err, smart ? "--smart needs --version (the camera's version from discovery)"
                              : "--version goes with --smart only");
    if (!smart && (sawServer || options.force))
        return Bad(err, "--firmware-server and --force go with --smart only");
    // Last, so that standard input is not read for a command line that is refused anyway.
    if (!FinishCameraArgs("upgrade", options.camera, input, err)) {
        err << kUsage;
        return false;
    }
    return true;
}

}  // namespace

int RunUpgradeWithClock(const std::vector<std::string>& args, const CliInput& input, std::ostream& out,
                        std::ostream& err, IClock& clock)
{
    UpgradeOptions options;
    if (!ParseOptions(args, input, options, err))
        return CLI_BAD_ARGUMENTS;

    CUpgradeHandle engine(options.serverBase, clock);
    CDelayFunc timer(clock);
    UpgradeWatch watch(engine, out);
    engine.SetConnInfo(options.camera.conn);
    engine.SetTaskInfo(options.task);
    engine.nStatus = UPGD_ST_BEGIN;
    if (!options.force)
        engine.SetConfirm(&Decline, &engine);
    engine.ClearAbort();
    timer.m_pfnCallback = &UpgradeWatch::Tick;
    timer.m_pUser = &watch;
    if (timer.InitTimer() != 1 || !engine.InitUpgradeThread()) {
        err << "vistrel-cli upgrade: cannot start the upgrade threads\n";
        timer.ReleaseTimer();
        return CLI_FAILED;
    }
    timer.StartTimer();
    watch.WaitForEnd();
    timer.PauseTimer();
    timer.ReleaseTimer();
    engine.AbortWork();
    engine.ReleaseUpgradeThread();

    const int32_t status = watch.FinalStatus();
    if (status == UPGD_ST_DONE)
        return CLI_OK;
    const char* name = UpgradeStatusName(status);
    err << "vistrel-cli upgrade: ended with " << (name ? name : "status") << " (" << status << ")";
    if (status == UPGD_ST_CANCELLED)
        err << ": the camera already has that version (--force upgrades anyway)";
    else if (status == UPGD_ST_VERSION_UNCHANGED)
        err << ": the camera restarted but still reports version " << engine.GetSysVer();
    else if (status >= CGI_RET_UNSET && status <= CGI_RET_FILE_READ_FAILED && CgiResultName(status))
        err << ": " << CgiResultMeaning(status);
    err << '\n';
    return CLI_FAILED;
}

int RunUpgrade(const std::vector<std::string>& args, const CliInput& input, std::ostream& out, std::ostream& err)
{
    return RunUpgradeWithClock(args, input, out, err, SystemClock());
}
