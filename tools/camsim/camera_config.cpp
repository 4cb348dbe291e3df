// SPDX-License-Identifier: GPL-3.0-or-later
#include "camera_config.h"

#include <charconv>
#include <fstream>

namespace camsim {

namespace {

// Returns a narrower view into the same characters, so it must not outlive the text; an all-blank
// text gives an empty view.
std::string_view Trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Writes the reason only when why is non-null and always returns false, so callers can return
// Fail(...) directly.
bool Fail(std::string* why, std::string text)
{
    if (why)
        *why = std::move(text);
    return false;
}

// Splits at commas that are not escaped, and resolves the escapes.
bool SplitItems(std::string_view text, std::vector<std::string>* items, std::string* why)
{
    // Example: "a\,b,c" gives the items "a,b" and "c"; empty text gives one empty item, and a
    // trailing comma gives an empty last item, which ParseCameraLine then refuses as not
    // key=value.
    std::string item;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            if (i + 1 == text.size() || (text[i + 1] != ',' && text[i + 1] != '\\'))
                return Fail(why, "a backslash must be followed by ',' or '\\'");
            // The pre-increment consumes the escaped character, so it is neither copied twice nor
            // taken as a separator.
            item += text[++i];
        } else if (c == ',') {
            items->push_back(std::move(item));
            item.clear();
        } else {
            item += c;
        }
    }
    items->push_back(std::move(item));
    return true;
}

}  // namespace

bool ParseCameraLine(std::string_view text, CameraLine* out, std::string* why)
{
    // Only the first colon separates the number, so later colons stay in values, as in
    // mac=02:56:53:00:00:01.
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return Fail(why, "expected K:key=value[,key=value...]");
    const std::string_view number = Trimmed(text.substr(0, colon));
    CameraLine cameraLine;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), cameraLine.number);
    // The whole trimmed text must be decimal digits and nonzero: "3" passes; "", "0", "3x" and
    // "-1" fail.
    if (ec != std::errc() || end != number.data() + number.size() || number.empty() || cameraLine.number == 0)
        return Fail(why, "\"" + std::string(number) + "\" is not a camera number (1, 2, ...)");

    std::vector<std::string> items;
    if (!SplitItems(text.substr(colon + 1), &items, why))
        return false;
    // Each item splits at its first '=', so a value may contain '='; repeated keys are all kept,
    // in order, and out is written only when every item parsed.
    for (const std::string& item : items) {
        const size_t equals = item.find('=');
        if (equals == std::string::npos)
            return Fail(why, "\"" + item + "\" is not key=value");
        cameraLine.settings.emplace_back(std::string(Trimmed(std::string_view(item).substr(0, equals))),
                                   std::string(Trimmed(std::string_view(item).substr(equals + 1))));
    }
    *out = std::move(cameraLine);
    return true;
}

bool ReadConfigFile(const std::string& path, std::vector<CameraLine>* cameraLines, std::string* why)
{
    std::ifstream file(path);
    if (!file)
        return Fail(why, "cannot open " + path);
    std::string line;
    // Skipped lines are counted too, so the "file:line" origin matches the line's number in the
    // file.
    for (size_t lineNumber = 1; std::getline(file, line); ++lineNumber) {
        // The text is trimmed before the '#' check, so indented comment lines are skipped too; the
        // view points into line and is used up before the next getline.
        const std::string_view text = Trimmed(line);
        if (text.empty() || text.front() == '#')
            continue;
        CameraLine cameraLine;
        std::string reason;
        const std::string origin = path + ":" + std::to_string(lineNumber);
        // Reading stops at the first bad line, and the cameras of earlier lines stay appended.
        if (!ParseCameraLine(text, &cameraLine, &reason))
            return Fail(why, origin + ": " + reason);
        cameraLine.origin = origin;
        cameraLines->push_back(std::move(cameraLine));
    }
    return true;
}

}  // namespace camsim
