// SPDX-License-Identifier: GPL-3.0-or-later
// The options that name a camera and its account, shared by the commands that
// talk to a camera's web server, and where the password comes from.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cgi/upgrade_types.h"
#include "cli_input.h"

// The environment variable that may hold the camera's password.
constexpr const char* CLI_PASSWORD_VARIABLE = "VISTREL_PASSWORD";

struct CameraArgs {
    CameraArgs() { conn.nPort = 80; }

    CameraConnInfo conn{};
    bool sawIp = false;
    bool sawUser = false;
    bool sawPassword = false;       // --password P
    bool sawPasswordStdin = false;  // --password-stdin
};

// Reads --ip, --port, --user, --password and --password-stdin at args[i]
// (advancing i past a value). Returns 1 when it took the option, 0 when the
// option is not one of these, -1 after printing an error for a bad or missing
// value.
int TakeCameraOption(const std::string& command, const std::vector<std::string>& args, size_t& i,
                     CameraArgs& camera, std::ostream& err);

// Once every option is read: checks that the address and the account were
// given and takes the password from --password, else one line of standard
// input (--password-stdin), else the environment. False after printing an
// error.
bool FinishCameraArgs(const std::string& command, CameraArgs& camera, const CliInput& input, std::ostream& err);

// The password part of FinishCameraArgs alone, for commands that find the
// camera by other means than its address.
bool TakePassword(const std::string& command, CameraArgs& camera, const CliInput& input, std::ostream& err);

// "CGI_RET_AUTH_FAILED (3): the camera rejected the account or password";
// for CGI_RET_HTTP_STATUS the server's status ("404 Not Found") when known.
std::string ResultText(int code, std::string_view httpStatus = {});
