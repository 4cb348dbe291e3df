#include "cgi/json_handle.h"

#include <json/json.h>

#include <vector>

#include "cgi/http_text.h"

namespace {

constexpr size_t kMaxPiece = 128;
constexpr size_t kMaxColon = 127;

void EraseFirst(std::string& text, char c)
{
    const size_t at = text.find(c);
    if (at != std::string::npos)
        text.erase(at, 1);
}

bool ReadText(const Json::Value& root, const char* key, std::string& out)
{
    const Json::Value& value = root[key];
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
        // The brace goes before the key is quoted: "{ name" must become "name".
        std::string key(cgi::StripSpace(piece.substr(0, colon)));
        EraseFirst(key, '{');
        key = std::string(cgi::StripSpace(key));
        if (key.find('"') == std::string::npos)
            key = '"' + key + '"';
        std::string value(cgi::StripSpace(piece.substr(colon + 1)));
        EraseFirst(value, '}');
        items.push_back(key + ":" + value);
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
    if (!reader.parse(*normalized, root, true) || !root.isObject())
        return false;
    FirmwareInfo read;
    if (!ReadText(root, "name", read.strLatestVer) || !ReadText(root, "download_server", read.strDownloadServer) ||
        !ReadText(root, "download_file", read.strDownloadFile))
        return false;
    info = std::move(read);
    return true;
}
