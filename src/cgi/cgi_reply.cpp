// SPDX-License-Identifier: GPL-3.0-or-later
#include "cgi/cgi_reply.h"

#include <optional>

#include "cgi/cgi_result.h"
#include "cgi/http_text.h"

namespace cgi {

namespace {

// Statements shorter than kMinToken or longer than kMaxToken characters are dropped whole: "a=1"
// (3) is skipped, "ab=12" (5) is kept.
constexpr size_t kMaxToken = 256;
constexpr size_t kMinToken = 5;
// Verdicts read at most this many bytes of a body, so text further into a long reply cannot change
// the outcome.
constexpr size_t kVerdictChars = 255;

bool Has(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

}  // namespace

void ParseParamText(std::string_view raw, CgiParamMap& map)
{
    size_t pos = 0;
    while (pos < raw.size()) {
        const size_t end = raw.find_first_of(";\r\n", pos);
        std::string_view token = raw.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        // After the last separator pos moves to raw.size(), which ends the loop. Empty pieces
        // between adjacent separators, as in "\r\n", fall to the length check.
        pos = end == std::string_view::npos ? raw.size() : end + 1;
        if (token.size() > kMaxToken || token.size() < kMinToken)
            continue;
        // Example: "var sys_ver='1.2.3';" is split at ';' into "var sys_ver='1.2.3'", loses its
        // first four characters, and maps sys_ver to 1.2.3 once the quotes are removed.
        if (token.substr(0, 3) == "var")
            token.remove_prefix(4);
        const size_t equals = token.find('=');
        if (equals == std::string_view::npos || equals == 0)
            continue;
        std::string value;
        for (const char c : token.substr(equals + 1)) {
            if (c != '\'' && c != ';' && c != '"')
                value += c;
        }
        map[std::string(token.substr(0, equals))] = std::move(value);
    }
}

int ParamsVerdict(const CgiParamMap& map)
{
    // An empty map means no statement in the reply had a usable name=value form.
    if (map.empty())
        return CGI_RET_NO_PARAMS;
    const auto result = map.find("result");
    // Only the "result" entry is inspected, after stripping spaces; any other content counts as
    // success.
    if (result != map.end() && Has(StripSpace(result->second), "Auth Failed"))
        return CGI_RET_AUTH_FAILED;
    return CGI_RET_OK;
}

std::string VerdictText(std::string_view body)
{
    return std::string(StripSpace(body.substr(0, kVerdictChars)));
}

namespace {

// The two verdicts every command reply can carry: accepted, or the account refused.
std::optional<int> AcceptedOrRefused(const std::string& text)
{
    // Without the word "result" nothing is decided here. A text containing "ok" or "=0", such as
    // "result=0", is accepted before the refusal test, so a text holding both counts as accepted.
    if (!Has(text, "result"))
        return std::nullopt;
    if (Has(text, "ok") || Has(text, "=0"))
        return CGI_RET_OK;
    if (Has(text, "Auth") && Has(text, "Failed"))
        return CGI_RET_AUTH_FAILED;
    return std::nullopt;
}

}  // namespace

int ExecVerdict(std::string_view body, int transportCode)
{
    if (transportCode != CGI_RET_OK)
        return transportCode;
    const std::string text = VerdictText(body);
    if (const auto verdict = AcceptedOrRefused(text))
        return *verdict;
    // Every text that neither accepts nor refuses ends as CGI_RET_FAILED.
    const bool result = Has(text, "result");
    if (result && (Has(text, "failed") || Has(text, "erro") || Has(text, "=-1")))
        return CGI_RET_FAILED;
    if (Has(text, "response") && Has(text, "-1"))
        return CGI_RET_FAILED;
    return CGI_RET_FAILED;
}

int UploadVerdict(std::string_view body)
{
    return AcceptedOrRefused(VerdictText(body)).value_or(CGI_RET_FAILED);
}

int UploadOutcome(bool sent, int transportCode, std::string_view body)
{
    // A body that did not go out whole never reports success: a transport code still at CGI_RET_OK
    // becomes CGI_RET_FAILED.
    if (!sent)
        return transportCode == CGI_RET_OK ? CGI_RET_FAILED : transportCode;
    if (transportCode != CGI_RET_OK)
        return transportCode;
    return UploadVerdict(body);
}

}  // namespace cgi
