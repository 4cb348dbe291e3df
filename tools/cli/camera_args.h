// The options that name a camera and its account, shared by the commands that
// talk to a camera's web server.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cgi/upgrade_types.h"

// Reads --ip, --port, --user and --password at args[i] (advancing i past the
// value). Returns 1 when it took the option, 0 when the option is not one of
// these, -1 after printing an error for a bad or missing value.
int TakeCameraOption(const std::string& command, const std::vector<std::string>& args, size_t& i,
                     CameraConnInfo& conn, bool& sawIp, bool& sawUser, bool& sawPassword, std::ostream& err);

// "CGI_RET_AUTH_FAILED (3): the camera rejected the account or password"
std::string ResultText(int code);
