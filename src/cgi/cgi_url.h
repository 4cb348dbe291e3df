// SPDX-License-Identifier: GPL-3.0-or-later
// The URLs of the upgrade engine's requests: a camera CGI with the account in
// the query, and the firmware-information document on its server.
#pragma once

#include <string>
#include <string_view>

#include "cgi/upgrade_types.h"

namespace cgi {

// "http://HOST/" (port 80) or "http://HOST:PORT/", the CGI text, then the
// account as user, pwd, loginuse and loginpas, after '?' or, when the CGI text
// already has a query, after '&'. Account and password are percent-encoded.
std::string CameraCgiUrl(const CameraConnInfo& conn, std::string_view cgiText, bool hasQuery);

// The server's base URL (ending in '/') then "firmware/VERSION/cn".
std::string FirmwareInfoUrl(std::string_view serverBase, std::string_view version);

}  // namespace cgi
