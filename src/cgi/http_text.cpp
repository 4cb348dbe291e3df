// SPDX-License-Identifier: GPL-3.0-or-later
#include "cgi/http_text.h"

#include <chrono>
#include <climits>
#include <cstdio>

namespace cgi {

namespace {

// Text rules for the camera's HTTP requests that need no socket. They split an http URL into host,
// port and path and build the Host value. They test whether a path or query value can stand in a
// request line as it is, percent-encode values that cannot, and make a multipart boundary from the
// local time. The functions keep no state and share only the two character tests below.
constexpr std::string_view kScheme = "http://";

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

std::string HostHeaderValue(std::string_view host, int port)
{
    std::string value(host);
    // Port 80 is the HTTP default and is left out: ("cam", 80) gives "cam", and ("cam", 8080)
    // gives "cam:8080".
    if (port != 80)
        value += ":" + std::to_string(port);
    return value;
}

std::string_view StripSpace(std::string_view text)
{
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

bool ParseUrl(std::string_view url, UrlParts* out)
{
    if (url.substr(0, kScheme.size()) != kScheme)
        return false;
    const std::string_view rest = url.substr(kScheme.size());
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos)
        return false;
    const std::string_view hostPart = rest.substr(0, slash);
    UrlParts parts;
    parts.path = std::string(rest.substr(slash));
    const size_t colon = hostPart.find(':');
    if (colon == std::string_view::npos) {
        if (hostPart.empty() || hostPart.size() > URL_MAX_HOST)
            return false;
        parts.host = std::string(hostPart);
        parts.port = 80;
    } else {
        if (colon < 1 || colon > URL_MAX_HOST)
            return false;
        parts.host = std::string(hostPart.substr(0, colon));
        long port = 0;
        for (size_t i = colon + 1; i < hostPart.size() && IsDigit(hostPart[i]); ++i) {
            port = port * 10 + (hostPart[i] - '0');
            if (port > 65535)
                return false;  // would silently become another port
        }
        parts.port = static_cast<int>(port);
    }
    *out = std::move(parts);
    return true;
}

bool FitsRequestLine(std::string_view path)
{
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes 0x00 to 0x20 and DEL fail; bytes above 0x7F pass here, unlike in
        // IsPlainQueryValue.
        if (byte <= ' ' || byte == 0x7F)
            return false;
    }
    return true;
}

bool IsPlainQueryValue(std::string_view value)
{
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= ' ' || byte > '~' || c == '&' || c == '#')
            return false;
    }
    return true;
}


std::string MakeBoundary(const std::tm& local, int millisecond)
{
    char text[64];
    std::snprintf(text, sizeof text, "%02d%02d%02d%02d%02d%02d%d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millisecond);
    return text;
}

std::string MakeBoundary()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The milliseconds within the current second, 0 to 999, are taken from the same time point as
    // seconds, so both describe one instant.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    return MakeBoundary(local, static_cast<int>(millis));
}

std::string PercentEncode(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || IsDigit(c) ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            encoded += c;
        } else {
            encoded += '%';
            // The high nibble comes first, in upper-case hex: a blank (0x20) becomes "%20", byte
            // 0xE9 becomes "%E9", and "a&b" becomes "a%26b".
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        }
    }
    return encoded;
}

}  // namespace cgi
