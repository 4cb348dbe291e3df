// SPDX-License-Identifier: GPL-3.0-or-later
#include "upgrade_options.h"

#include <arpa/inet.h>

#include "camera_args.h"
#include "camera_list_file.h"
#include "cgi/http_text.h"
#include "support/utf8_text.h"

// Printed after every refusal that goes through Bad.
const char* const UPGRADE_USAGE =
    "usage: vistrel-cli upgrade (--ip ADDR[:PORT] ... | --from FILE) [--port N] --user U\n"
    "           [--password-stdin | --password P] [--parallel N] [--bind ADDR] [--json]\n"
    "           (--smart [--version V] [--firmware-server URL] [--force] | --system FILE | --webui FILE)\n";

namespace {

constexpr int kMaxParallel = 64;

bool Bad(std::ostream& err, const std::string& text)
{
    err << "vistrel-cli upgrade: " << text << '\n' << UPGRADE_USAGE;
    return false;
}

// Records what the loop has seen, for the checks that can only be made once all options are known:
// --ip may repeat, --from may not, and jobs counts --smart, --system and --webui together.
struct Seen {
    std::vector<std::string> ips;
    std::string fromPath;
    bool from = false;
    bool port = false;
    bool version = false;
    bool server = false;
    int jobs = 0;
};

// Options with a value that only upgrade has. False after printing why.
bool TakeValue(const std::string& name, const std::string& value, UpgradeOptions& options, Seen& seen,
               std::ostream& err)
{
    UpgradeTaskInfo& task = options.settings.task;
    if (name == "--ip") {
        seen.ips.push_back(value);
    } else if (name == "--from") {
        if (value.empty() || seen.from)
            return Bad(err, "give --from FILE once");
        seen.from = true;
        seen.fromPath = value;
    } else if (name == "--parallel") {
        // At most two digits, so std::stoi cannot overflow; 0 and 65 are refused by the range
        // check, and 100 by the length check.
        const bool digits =
            !value.empty() && value.size() <= 2 && value.find_first_not_of("0123456789") == std::string::npos;
        const int n = digits ? std::stoi(value) : 0;
        if (n < 1 || n > kMaxParallel)
            return Bad(err,
                       "--parallel needs a number from 1 to " + std::to_string(kMaxParallel) + ", not '" + value + "'");
        options.settings.parallel = n;
    } else if (name == "--bind") {
        in_addr parsed{};
        if (inet_pton(AF_INET, value.c_str(), &parsed) != 1)
            return Bad(err, "--bind needs an IPv4 address such as 192.168.1.20, not '" +
                                vistrel::PrintableText(value) + "'");
        options.bindIp = value;
    } else if (name == "--version") {
        if (value.empty() || !PutConnText(task.szVersion, value))
            return Bad(err, "--version takes 1 to " + std::to_string(sizeof task.szVersion - 1) + " bytes");
        seen.version = true;
    } else if (name == "--firmware-server") {
        cgi::UrlParts parts;
        if (!cgi::ParseUrl(value, &parts) || parts.path != "/" || value.rfind("http://", 0) != 0)
            return Bad(err, "--firmware-server needs a base URL such as http://HOST:PORT/, not '" + value + "'");
        options.settings.serverBase = value;
        seen.server = true;
    } else {
        ++seen.jobs;
        // The engine hands the path on in a 255-byte field.
        const bool system = name == "--system";
        // The field holds 512 bytes, but the path is capped at 255 because of the limit the engine
        // hands it on with.
        char (&field)[512] = system ? task.szSystemFile : task.szWebUiFile;
        if (value.empty() || value.size() > 255 || !PutConnText(field, value))
            return Bad(err, name + " takes a path of 1 to 255 bytes");
        // Both --system and --webui make the upgrade a direct one from an uploaded file; each also
        // counts as a job, so giving either one twice is refused later.
        task.nMode = UPGD_MODE_DIRECT;
        task.nSource = UPGD_SOURCE_UPLOAD;
        (system ? task.bSystemFirmware : task.bWebUi) = 1;
    }
    return true;
}

bool TakeCameras(const Seen& seen, UpgradeOptions& options, int defaultPort, std::ostream& err)
{
    // True when both --ip and --from were given, or neither of them.
    if (seen.ips.empty() == !seen.from)
        return Bad(err, seen.from ? "give --ip or --from, not both"
                                  : "give --ip ADDR[:PORT] (once or more) or --from FILE");
    std::string why;
    if (seen.from) {
        // Each entry carries its own port.
        if (seen.port)
            return Bad(err, "--port goes with --ip; the list gives each camera's port");
        if (!ReadCameraListFile(seen.fromPath, options.cameras, why))
            return Bad(err, "--from " + why);
    } else {
        for (const std::string& text : seen.ips) {
            BatchCamera camera;
            // defaultPort is the --port value, or the camera options' default when there was none,
            // and it is used for each address without its own :PORT.
            if (!ParseCameraAddress(text, defaultPort, camera, why))
                return Bad(err, why);
            options.cameras.push_back(camera);
        }
    }
    // DuplicateCamera returns a reason text, which is empty when the list has no camera twice.
    why = DuplicateCamera(options.cameras);
    if (!why.empty())
        return Bad(err, seen.from ? "--from " + vistrel::PrintableText(seen.fromPath) + ": " + why : why);
    // single means exactly one --ip; a --from list holding one camera is still printed in batch
    // form.
    options.single = seen.ips.size() == 1;
    return true;
}

}  // namespace

bool ParseUpgradeOptions(const std::vector<std::string>& args, const CliInput& input, UpgradeOptions& options,
                         std::ostream& err)
{
    CameraArgs camera;
    Seen seen;
    UpgradeTaskInfo& task = options.settings.task;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        if (name == "--smart") {
            ++seen.jobs;
            task.nMode = UPGD_MODE_SMART;
            task.nSource = UPGD_SOURCE_CAMERA_DOWNLOAD;
            task.bSystemFirmware = 1;
        } else if (name == "--force") {
            options.settings.force = true;
        } else if (name == "--json") {
            options.json = true;
        } else if (name == "--ip" || name == "--from" || name == "--parallel" || name == "--bind" || name == "--version" ||
                   name == "--firmware-server" || name == "--system" || name == "--webui") {
            if (i + 1 >= args.size())
                return Bad(err, name + " needs a value");
            if (!TakeValue(name, args[++i], options, seen, err))
                return false;
        } else {
            // Noted here because --port is consumed by TakeCameraOption; TakeCameras needs to know
            // whether it was given.
            seen.port = seen.port || name == "--port";
            const int taken = TakeCameraOption("upgrade", args, i, camera, err);
            if (taken < 0)
                return false;
            if (taken == 0)
                return Bad(err, "unknown option '" + name + "'");
        }
    }
    // Exactly one job: two of them, or the same one given twice, are refused.
    if (seen.jobs != 1)
        return Bad(err, "give exactly one of --smart, --system and --webui");
    const bool smart = task.nMode == UPGD_MODE_SMART;
    if (!smart && (seen.version || seen.server || options.settings.force))
        return Bad(err, "--version, --firmware-server and --force go with --smart only");
    if (!TakeCameras(seen, options, camera.conn.nPort, err))
        return false;
    if (!camera.sawUser)
        return Bad(err, "--user is needed");
    // Last, so that standard input is not read for a command line that is refused anyway.
    camera.sawIp = true;
    if (!FinishCameraArgs("upgrade", camera, input, err)) {
        err << UPGRADE_USAGE;
        return false;
    }
    // The account, with its user and the password read above, is what every upgrade job uses.
    options.settings.account = camera.conn;
    return true;
}
