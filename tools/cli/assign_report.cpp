// SPDX-License-Identifier: GPL-3.0-or-later
#include "assign_report.h"

#include <algorithm>
#include <array>

#include "support/utf8_text.h"

namespace {

// Columns line up by characters, not bytes: names may be UTF-8.
size_t Width(const std::string& text)
{
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so each character counts
    // once: "Café" is 5 bytes but width 4.
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string OrDash(const std::string& text)
{
    // An empty field shows as "-" so that the column still holds something; other text goes
    // through PrintableText first.
    return text.empty() ? "-" : vistrel::PrintableText(text);
}

std::string JsonOrNull(const std::string& text)
{
    // An empty field becomes a bare JSON null rather than an empty quoted string.
    return text.empty() ? "null" : vistrel::JsonQuoted(text);
}

}  // namespace

void PrintAssignTable(std::ostream& out, const std::vector<AssignRow>& rows)
{
    using Line = std::array<std::string, 5>;
    // The header row is part of lines, so the column widths also cover the headings.
    std::vector<Line> lines = {{"CAMERA", "NAME", "OLD ADDRESS", "NEW ADDRESS", "RESULT"}};
    for (const AssignRow& row : rows)
        lines.push_back({row.mac, OrDash(row.name), OrDash(row.from), OrDash(row.to), AssignResultName(row.result)});
    std::array<size_t, 5> widths{};
    for (const Line& line : lines) {
        for (size_t i = 0; i < widths.size(); ++i)
            widths[i] = std::max(widths[i], Width(line[i]));
    }
    for (const Line& line : lines) {
        // Every column but the last is padded to its widest entry plus two spaces: under a
        // 17-character MAC, "CAMERA" gets 13 spaces.
        for (size_t i = 0; i + 1 < line.size(); ++i)
            out << line[i] << std::string(widths[i] - Width(line[i]) + 2, ' ');
        out << line.back() << '\n';
    }
    out.flush();
}

void PrintAssignJson(std::ostream& out, const std::vector<AssignRow>& rows, bool withResult)
{
    for (const AssignRow& row : rows) {
        out << "{\"mac\": " << vistrel::JsonQuoted(row.mac) << ", \"from\": " << JsonOrNull(row.from)
            << ", \"to\": " << JsonOrNull(row.to);
        if (!row.name.empty())
            out << ", \"name\": " << vistrel::JsonQuoted(row.name);
        // A dry run (withResult false) still prints the result of any row that has moved past
        // Planned.
        if (withResult || row.result != AssignResult::Planned)
            out << ", \"result\": " << vistrel::JsonQuoted(AssignResultName(row.result));
        out << "}\n";
    }
    out.flush();
}
