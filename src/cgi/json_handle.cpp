// SPDX-License-Identifier: GPL-3.0-or-later
#include "cgi/json_handle.h"

#include <json/json.h>

#include <vector>

#include "cgi/http_text.h"

namespace {

// Turns the loosely written firmware-information document into strict JSON and reads three text
// members from it. NormalizeInfoText splits the text on commas into key:value pieces, quotes bare
// keys and rejoins them. ParseFirmwareInfo parses the result with jsoncpp and fills a FirmwareInfo
// only when every step succeeds. Pieces longer than kMaxPiece, or whose colon lies past kMaxColon,
// are dropped.
constexpr size_t kMaxPiece = 128;
constexpr size_t kMaxColon = 127;

bool ReadText(const Json::Value& root, const char* key, std::string& out)
{
    const Json::Value& value = root[key];
    // A missing member reads as null, so it gives an empty text rather than a failure; a number or
    // an object fails.
    if (value.isNull()) {
        out.clear();
        return true;
    }
    if (!value.isString())
        return false;
    out = value.asString();
    return true;
}

}  // namespace

std::optional<std::string> CJsonHandle::NormalizeInfoText(std::string_view text)
{
    if (text.size() > FIRMWARE_INFO_MAX_BYTES)
        return std::nullopt;
    // Only the document's own braces go: a '}' or '{' inside a value is part of it.
    text = cgi::StripSpace(text);
    if (!text.empty() && text.front() == '{')
        text.remove_prefix(1);
    if (!text.empty() && text.back() == '}')
        text.remove_suffix(1);
    std::vector<std::string> items;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t comma = text.find(',', pos);
        const std::string_view piece =
            text.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos);
        pos = comma == std::string_view::npos ? text.size() : comma + 1;
        if (piece.empty() || piece.size() > kMaxPiece)
            continue;
        const size_t colon = piece.find(':');
        if (colon == std::string_view::npos || colon == 0 || colon > kMaxColon)
            continue;
        std::string key(cgi::StripSpace(piece.substr(0, colon)));
        // A key that already holds a quote is kept as written. Example: {name:"2.1",
        // download_server:"fw"} becomes {"name":"2.1","download_server":"fw"}.
        if (key.find('"') == std::string::npos)
            key = '"' + key + '"';
        items.push_back(key + ":" + std::string(cgi::StripSpace(piece.substr(colon + 1))));
    }
    if (items.size() < 2)
        return std::nullopt;
    std::string joined = "{";
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            joined += ',';
        joined += cgi::StripSpace(items[i]);
    }
    joined += '}';
    return joined;
}

bool CJsonHandle::ParseFirmwareInfo(std::string_view text, FirmwareInfo& info)
{
    const std::optional<std::string> normalized = NormalizeInfoText(text);
    if (!normalized)
        return false;
    Json::Reader reader;
    Json::Value root;
    // jsoncpp's operator[] with a key is valid only on an object or null, so a document that
    // parses as an array or a number is refused here first.
    if (!reader.parse(*normalized, root, true) || !root.isObject())
        return false;
    FirmwareInfo read;
    if (!ReadText(root, "name", read.strLatestVer) || !ReadText(root, "download_server", read.strDownloadServer) ||
        !ReadText(root, "download_file", read.strDownloadFile))
        return false;
    // Filled into a local first, so info is unchanged on any failure.
    info = std::move(read);
    return true;
}
