// SPDX-License-Identifier: GPL-3.0-or-later
// Result codes of camera and server requests: one integer space shared by the
// HTTP transport, the CGI layer, the upgrade engine's status and the windows.
#pragma once

#include <string>
#include <string_view>

constexpr int CGI_RET_UNSET = -1;
constexpr int CGI_RET_OK = 0;
constexpr int CGI_RET_FAILED = 1;
constexpr int CGI_RET_BAD_URL = 2;
constexpr int CGI_RET_AUTH_FAILED = 3;
constexpr int CGI_RET_NO_PARAMS = 4;
constexpr int CGI_RET_NO_SOCKET = 5;
constexpr int CGI_RET_MODE_FAILED = 6;
constexpr int CGI_RET_CONNECT_FAILED = 7;
constexpr int CGI_RET_NO_REPLY = 8;
constexpr int CGI_RET_CONNECTING = 9;
constexpr int CGI_RET_CONNECTED = 10;
constexpr int CGI_RET_SEND_FAILED = 11;
constexpr int CGI_RET_SENT = 12;
constexpr int CGI_RET_RECV_FAILED = 13;
constexpr int CGI_RET_BAD_HEADER = 14;
// The reply body is larger than the caller's buffer; nothing beyond the
// buffer was written.
constexpr int CGI_RET_BODY_TOO_LARGE = 15;
// A URL, path or account text does not fit its fixed field, or a file is too
// large to declare: the request is refused before anything is sent, rather
// than sending a cut value.
constexpr int CGI_RET_TOO_LONG = 16;
constexpr int CGI_RET_FILE_OPEN_FAILED = 26;
constexpr int CGI_RET_FILE_READ_FAILED = 27;
// Codes 28 to 39 are the upgrade engine's statuses (upgrade_types.h); later
// outcomes of either kind take the numbers after the highest one in use.
// The web server answered with a status other than 2xx and 401: an error page
// of the server, never a camera's answer.
constexpr int CGI_RET_HTTP_STATUS = 40;
// The camera answered its status request without a firmware version.
constexpr int CGI_RET_NO_VERSION = 41;

// "CGI_RET_CONNECT_FAILED" and the like; nullptr for a code without a name.
const char* CgiResultName(int code);
// A short English explanation for people at a terminal.
const char* CgiResultMeaning(int code);
// The same, naming the web server's status ("404 Not Found") for
// CGI_RET_HTTP_STATUS when it is known.
std::string CgiResultMeaning(int code, std::string_view httpStatus);
