// SPDX-License-Identifier: GPL-3.0-or-later
// URLs as the CGI client splits them, and the account query it builds, read
// back by the simulated camera's request parser: what the client percent-encodes
// must decode to the same account on the camera's side.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cgi/cgi_url.h"
#include "cgi/http_text.h"
#include "fuzz_check.h"
#include "http_request.h"

namespace {

void CheckParsed(std::string_view url)
{
    cgi::UrlParts parts;
    if (!cgi::ParseUrl(url, &parts))
        return;
    FUZZ_CHECK(url.find("http://") != std::string_view::npos);
    FUZZ_CHECK(!parts.host.empty() && parts.host.size() <= cgi::URL_MAX_HOST);
    FUZZ_CHECK(parts.host.find('/') == std::string::npos);
    FUZZ_CHECK(parts.port >= 0 && parts.port <= 65535);
    FUZZ_CHECK(!parts.path.empty() && parts.path[0] == '/');
    FUZZ_CHECK(url.size() >= parts.path.size() && url.substr(url.size() - parts.path.size()) == parts.path);
}

// The next line of the input (without its '\n'), or the rest.
std::string_view NextLine(std::string_view& rest)
{
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return line;
}

// Input: host, port, user and password, one a line.
void CheckAccountQuery(std::string_view input)
{
    const std::string_view host = NextLine(input);
    const std::string_view portText = NextLine(input);
    const std::string_view user = NextLine(input);
    const std::string_view password = NextLine(input);
    CameraConnInfo conn{};
    if (host.empty() || host.find_first_of(std::string_view("/:\0", 3)) != std::string_view::npos ||
        host.size() > cgi::URL_MAX_HOST || !PutConnText(conn.szHost, host) || !PutConnText(conn.szUser, user) ||
        !PutConnText(conn.szPassword, password))
        return;
    int port = 0;
    for (const char c : portText.substr(0, 5)) {
        if (c < '0' || c > '9')
            return;
        port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535)
        return;
    conn.nPort = port;

    const std::string url = cgi::CameraCgiUrl(conn, "get_status.cgi", false);
    cgi::UrlParts parts;
    FUZZ_CHECK(cgi::ParseUrl(url, &parts));
    FUZZ_CHECK(parts.host == host);
    FUZZ_CHECK(parts.port == port);

    camsim::HttpRequest request;
    FUZZ_CHECK(camsim::ParseHttpRequest("GET " + parts.path + " HTTP/1.1\r\n\r\n", &request));
    FUZZ_CHECK(request.path == "get_status.cgi");
    FUZZ_CHECK(request.Query("user") == user && request.Query("loginuse") == user);
    FUZZ_CHECK(request.Query("pwd") == password && request.Query("loginpas") == password);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    CheckParsed(input);
    CheckAccountQuery(input);
    return 0;
}
