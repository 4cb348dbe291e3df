// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/assign_csv.h"

#include <fstream>

namespace {

// Builds one CSV cell in two steps. First, a leading formula character gets an apostrophe in
// front. Then the value is wrapped in quotes, with each quote doubled, only when it holds a comma,
// quote, CR or LF. Example: `=1` becomes `'=1`, and `a"b,c` becomes `"a""b,c"`.
std::string Field(const std::string& text)
{
    std::string value = text;
    if (!value.empty() && (value[0] == '=' || value[0] == '+' || value[0] == '-' || value[0] == '@' ||
                           value[0] == '\t' || value[0] == '\r'))
        value.insert(value.begin(), '\'');
    // The apostrophe goes in before this test, so a value like `-1,2` comes out as `"'-1,2"`.
    if (value.find_first_of(",\"\r\n") == std::string::npos)
        return value;
    std::string quoted = "\"";
    for (char c : value) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

}  // namespace

std::string AssignCsvText(const std::vector<AssignCsvRow>& rows)
{
    std::string text = "Name,MAC,Current address,New address,Result\r\n";
    for (const AssignCsvRow& row : rows) {
        text += Field(row.name) + "," + Field(row.mac) + "," + Field(row.from) + "," + Field(row.to) + "," +
                Field(row.result) + "\r\n";
    }
    return text;
}

bool WriteAssignCsv(const std::string& path, const std::vector<AssignCsvRow>& rows)
{
    // Binary mode writes the "\r\n" line ends byte for byte, and trunc empties an existing file.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        return false;
    const std::string text = AssignCsvText(rows);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes the stream, so the fail() check below also catches an error from that last
    // flush.
    file.close();
    return !file.fail();
}
