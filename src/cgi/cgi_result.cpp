// SPDX-License-Identifier: GPL-3.0-or-later
#include "cgi/cgi_result.h"

namespace {

// One row per known code: its numeric value, the constant's name as text, and an English
// explanation for terminal output.
struct ResultText {
    int code;
    const char* name;
    const char* meaning;
};

// Codes 28 to 39 have no row here. For them, as for any other unlisted code, CgiResultName gives
// nullptr and CgiResultMeaning gives "unknown result code".
constexpr ResultText kResults[] = {
    {CGI_RET_UNSET, "CGI_RET_UNSET", "nothing decided yet"},
    {CGI_RET_OK, "CGI_RET_OK", "success"},
    {CGI_RET_FAILED, "CGI_RET_FAILED", "the request failed"},
    {CGI_RET_BAD_URL, "CGI_RET_BAD_URL", "the URL cannot be split into host, port and path"},
    {CGI_RET_AUTH_FAILED, "CGI_RET_AUTH_FAILED", "the camera rejected the account or password"},
    {CGI_RET_NO_PARAMS, "CGI_RET_NO_PARAMS", "the reply held no name=value pairs"},
    {CGI_RET_NO_SOCKET, "CGI_RET_NO_SOCKET", "no socket could be created"},
    {CGI_RET_MODE_FAILED, "CGI_RET_MODE_FAILED", "the socket mode could not be switched"},
    {CGI_RET_CONNECT_FAILED, "CGI_RET_CONNECT_FAILED", "the connection was refused or not established in time"},
    {CGI_RET_NO_REPLY, "CGI_RET_NO_REPLY", "no reply, or too little of it, arrived in time"},
    {CGI_RET_CONNECTING, "CGI_RET_CONNECTING", "the host name cannot be resolved, or the request was stopped"},
    {CGI_RET_CONNECTED, "CGI_RET_CONNECTED", "connected, request not sent"},
    {CGI_RET_SEND_FAILED, "CGI_RET_SEND_FAILED", "sending failed"},
    {CGI_RET_SENT, "CGI_RET_SENT", "the request was sent but the reply is not complete"},
    {CGI_RET_RECV_FAILED, "CGI_RET_RECV_FAILED", "receiving failed or the peer closed early"},
    {CGI_RET_BAD_HEADER, "CGI_RET_BAD_HEADER", "the reply has no header end or no positive Content-Length"},
    {CGI_RET_BODY_TOO_LARGE, "CGI_RET_BODY_TOO_LARGE", "the reply body is larger than its buffer"},
    {CGI_RET_TOO_LONG, "CGI_RET_TOO_LONG", "a URL, path or account text is too long for its field"},
    {CGI_RET_FILE_OPEN_FAILED, "CGI_RET_FILE_OPEN_FAILED", "the local file cannot be opened"},
    {CGI_RET_FILE_READ_FAILED, "CGI_RET_FILE_READ_FAILED", "reading the local file failed"},
    {CGI_RET_HTTP_STATUS, "CGI_RET_HTTP_STATUS", "the camera's web server answered with an error status"},
    {CGI_RET_NO_VERSION, "CGI_RET_NO_VERSION", "the camera's status has no firmware version"},
};

// Scans the table in order and returns the first row with the code, or null when none matches.
const ResultText* Find(int code)
{
    for (const ResultText& result : kResults) {
        if (result.code == code)
            return &result;
    }
    return nullptr;
}

}  // namespace

// Callers must check for nullptr before printing, unlike with CgiResultMeaning.
const char* CgiResultName(int code)
{
    const ResultText* result = Find(code);
    return result ? result->name : nullptr;
}

// Never returns null, so its result can be printed directly.
const char* CgiResultMeaning(int code)
{
    const ResultText* result = Find(code);
    return result ? result->meaning : "unknown result code";
}

// Example: code 40 with "404 Not Found" gives "the camera's web server answered 404 Not Found".
// Code 40 with an empty status, or any other code, falls back to the table's text.
std::string CgiResultMeaning(int code, std::string_view httpStatus)
{
    if (code == CGI_RET_HTTP_STATUS && !httpStatus.empty())
        return "the camera's web server answered " + std::string(httpStatus);
    return CgiResultMeaning(code);
}
