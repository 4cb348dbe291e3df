// SPDX-License-Identifier: GPL-3.0-or-later
// vistrel-cli status: the camera's firmware version from get_status.cgi.
#include <string>
#include <vector>

#include "camera_args.h"
#include "cgi/cgi_oper.h"
#include "cgi/cgi_url.h"
#include "cgi/http_text.h"
#include "cli.h"
#include "support/utf8_text.h"

namespace {

// Passed to ReadSysVer as the timeout for the status request.
constexpr int kStatusTimeout = 5;
const char* const kUsage =
    "usage: vistrel-cli status --ip ADDR [--port N] --user U [--password-stdin | --password P]\n";

}  // namespace

int RunStatus(const std::vector<std::string>& args, const CliInput& input, std::ostream& out, std::ostream& err)
{
    CameraArgs camera;
    // Every argument must be a camera option; TakeCameraOption moves i past any value it consumes.
    for (size_t i = 0; i < args.size(); ++i) {
        const int taken = TakeCameraOption("status", args, i, camera, err);
        if (taken < 0)
            return CLI_BAD_ARGUMENTS;
        if (taken == 0) {
            err << "vistrel-cli status: unknown option '" << args[i] << "'\n" << kUsage;
            return CLI_BAD_ARGUMENTS;
        }
    }
    // Finishing the arguments checks what is required and may read the password from standard
    // input, so it runs only once the whole command line has been accepted.
    if (!FinishCameraArgs("status", camera, input, err)) {
        err << kUsage;
        return CLI_BAD_ARGUMENTS;
    }
    const CameraConnInfo& conn = camera.conn;
    const std::string url = cgi::CameraCgiUrl(conn, "get_status.cgi", false);
    CCgiOper oper;
    std::string version;
    // The version text is only meaningful when the result is CGI_RET_OK.
    const int ret = oper.ReadSysVer(url.c_str(), kStatusTimeout, version);
    if (ret != CGI_RET_OK) {
        // The error names the host and gives the result in words, along with the HTTP status text
        // when there is one.
        err << "vistrel-cli status: " << ConnText(conn.szHost) << ": "
            << ResultText(ret, oper.Sock().HttpStatusText()) << '\n';
        return CLI_FAILED;
    }
    // The version comes from the camera, so it is made printable before it reaches the terminal.
    out << "sys_ver=" << vistrel::PrintableText(version) << '\n';
    return CLI_OK;
}
