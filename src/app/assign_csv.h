// SPDX-License-Identifier: GPL-3.0-or-later
// The window's export of a range assignment: the plan with each camera's
// result, as comma-separated values a spreadsheet opens.
#pragma once

#include <string>
#include <vector>

struct AssignCsvRow {
    std::string name;
    std::string mac;
    std::string from;
    std::string to;
    std::string result;  // AssignResultName, or empty before a run
};

// The header line "Name,MAC,Current address,New address,Result" and one line
// per row, "\r\n" line ends, UTF-8 without byte-order mark. A field with a
// comma, quote or line break is quoted; one a spreadsheet would take for a
// formula (=, +, -, @, tab or carriage return first) gets a leading
// apostrophe, since camera names come from the network.
std::string AssignCsvText(const std::vector<AssignCsvRow>& rows);

// Writes the text to path (created or emptied); false when it cannot.
bool WriteAssignCsv(const std::string& path, const std::vector<AssignCsvRow>& rows);
