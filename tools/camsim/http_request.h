// SPDX-License-Identifier: GPL-3.0-or-later
// An HTTP request head as the simulated web servers read it: request line,
// header lines and the query's decoded parameters. No sockets.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace camsim {

constexpr size_t HTTP_MAX_HEAD = 16384;

struct HttpRequest {
    std::string method;
    std::string target;  // as sent
    std::string path;    // without the leading '/' and the query
    std::string version;
    std::map<std::string, std::string> query;    // decoded; the first of a repeated name wins
    std::map<std::string, std::string> headers;  // names in lower case, values stripped
    std::string head;                            // the whole head, blank line included

    // The header's value, if present (name in lower case).
    std::optional<std::string> Header(const std::string& name) const;
    std::string Query(const std::string& name) const;
};

// head runs through the blank line ending it. False for a request line that
// does not have three parts separated by single blanks.
bool ParseHttpRequest(std::string_view head, HttpRequest* out);

// %XX sequences decoded; anything else kept as it is.
std::string PercentDecode(std::string_view text);

}  // namespace camsim
