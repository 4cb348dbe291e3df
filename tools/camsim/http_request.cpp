// SPDX-License-Identifier: GPL-3.0-or-later
#include "http_request.h"

#include <cctype>

#include "support/text_number.h"

namespace camsim {

namespace {

std::string_view Strip(std::string_view text)
{
    // Spaces and tabs go from the front; from the back, '\r' goes as well.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

}  // namespace

std::string PercentDecode(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Needs two characters after '%'; "%4" and "%zz" are kept as they are, and '+' stays '+'.
        // E.g. "a%20b" gives "a b".
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = vistrel::HexDigitValue(text[i + 1]);
            const int lo = vistrel::HexDigitValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                decoded += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        decoded += text[i];
    }
    return decoded;
}

std::optional<std::string> HttpRequest::Header(const std::string& name) const
{
    // Exact lookup; ParseHttpRequest stores names in lower case, so callers must ask in lower
    // case.
    const auto found = headers.find(name);
    if (found == headers.end())
        return std::nullopt;
    return found->second;
}

std::string HttpRequest::Query(const std::string& name) const
{
    const auto found = query.find(name);
    // A missing name and an empty value both give "".
    return found == query.end() ? std::string() : found->second;
}

bool ParseHttpRequest(std::string_view head, HttpRequest* out)
{
    HttpRequest request;
    request.head = std::string(head);
    const size_t lineEnd = head.find("\r\n");
    const std::string_view line = head.substr(0, lineEnd);
    const size_t first = line.find(' ');
    // The request line must hold exactly two spaces: "GET /a HTTP/1.1" passes, while a missing
    // version or an extra space fails.
    const size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos ||
        line.find(' ', second + 1) != std::string_view::npos)
        return false;
    request.method = std::string(line.substr(0, first));
    request.target = std::string(line.substr(first + 1, second - first - 1));
    request.version = std::string(line.substr(second + 1));
    // Only targets starting with '/' are accepted.
    if (request.target.empty() || request.target[0] != '/')
        return false;

    const size_t question = request.target.find('?');
    // path drops the leading '/' and the query and is not percent-decoded: "/firmware/1.2/cn?x=1"
    // gives "firmware/1.2/cn".
    request.path = request.target.substr(1, question == std::string::npos ? std::string::npos : question - 1);
    if (question != std::string::npos) {
        std::string_view query = std::string_view(request.target).substr(question + 1);
        while (!query.empty()) {
            const size_t amp = query.find('&');
            const std::string_view pair = query.substr(0, amp);
            // "a=1&b" gives a with "1" and b with ""; an empty piece, as in "a&&b", adds an entry
            // with an empty name.
            query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
            const size_t equals = pair.find('=');
            const std::string name = PercentDecode(pair.substr(0, equals));
            const std::string value =
                equals == std::string_view::npos ? std::string() : PercentDecode(pair.substr(equals + 1));
            // Name and value are decoded separately after splitting, so an encoded '=' or '&'
            // stays part of its value.
            request.query.emplace(name, value);
        }
    }

    // Headers start after the request line; a head with no CRLF has no headers.
    size_t pos = lineEnd == std::string_view::npos ? head.size() : lineEnd + 2;
    while (pos < head.size()) {
        const size_t end = head.find("\r\n", pos);
        const std::string_view header = head.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        pos = end == std::string_view::npos ? head.size() : end + 2;
        const size_t colon = header.find(':');
        // Lines without a colon, including an empty line, are skipped rather than failing the
        // parse.
        if (header.empty() || colon == std::string_view::npos)
            continue;
        // Names are trimmed and lowercased and values trimmed, so "Content-Length:  12 " is stored
        // as "content-length" with "12".
        request.headers.emplace(Lower(Strip(header.substr(0, colon))), std::string(Strip(header.substr(colon + 1))));
    }
    *out = std::move(request);
    return true;
}

}  // namespace camsim
