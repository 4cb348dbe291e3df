// SPDX-License-Identifier: GPL-3.0-or-later
// The text rules of the camera HTTP client, without sockets: splitting a URL,
// the Host header, the upload boundary and query escaping.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace cgi {

constexpr size_t URL_MAX_HOST = 19;

struct UrlParts {
    std::string host;
    int port = 80;
    std::string path;  // from the first '/' after the host, query included
};

// "http://HOST[:PORT]/PATH" (the scheme only at the start); false when the URL
// cannot be split, the host is empty or longer than URL_MAX_HOST, or the port
// is above 65535.
bool ParseUrl(std::string_view url, UrlParts* out);

// False when the path holds a blank or a control character: in a request line
// a blank ends the target and CR or LF start header lines of their own.
bool FitsRequestLine(std::string_view path);

// False when the text holds a control character, a blank, '&', '#' or a byte
// above 0x7E: put into a query as it is, it would end the request line, add
// header lines or parameters, or cut off the ones after it.
bool IsPlainQueryValue(std::string_view value);

// The Host header's value for a server: "HOST", with ":PORT" unless the port is 80.
std::string HostHeaderValue(std::string_view host, int port);

// Year, month, day, hour, minute, second and millisecond run together:
// 2018-03-07 09:05:01.042 gives "2018030709050142".
std::string MakeBoundary(const std::tm& local, int millisecond);
// The same for the current local time.
std::string MakeBoundary();

// Every byte outside A-Z, a-z, 0-9 and "-._~" as %XX, so that a value cannot
// end the request line or the query parameter it stands in.
std::string PercentEncode(std::string_view text);

// The text without blanks, tabs and line ends at either end.
std::string_view StripSpace(std::string_view text);

}  // namespace cgi
