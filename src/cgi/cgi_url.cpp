// SPDX-License-Identifier: GPL-3.0-or-later
#include "cgi/cgi_url.h"

#include "cgi/http_text.h"

namespace cgi {

std::string CameraCgiUrl(const CameraConnInfo& conn, std::string_view cgiText, bool hasQuery)
{
    const std::string host(ConnText(conn.szHost));
    std::string url = "http://" + host;
    if (conn.nPort != 80)
        url += ":" + std::to_string(conn.nPort);
    url += '/';
    url += cgiText;
    const std::string user = PercentEncode(ConnText(conn.szUser));
    const std::string password = PercentEncode(ConnText(conn.szPassword));
    // The separator depends only on hasQuery, not on whether the CGI text holds a '?'; the same
    // encoded account goes out under both name pairs.
    url += hasQuery ? "&user=" : "?user=";
    url += user + "&pwd=" + password + "&loginuse=" + user + "&loginpas=" + password;
    return url;
}

std::string FirmwareInfoUrl(std::string_view serverBase, std::string_view version)
{
    return std::string(serverBase) + "firmware/" + PercentEncode(version) + "/cn";
}

}  // namespace cgi
