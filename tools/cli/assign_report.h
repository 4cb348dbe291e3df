// SPDX-License-Identifier: GPL-3.0-or-later
// What vistrel-cli assign prints: the plan before sending and, afterwards,
// each camera's old and new address with how it ended.
#pragma once

#include <ostream>
#include <string>
#include <vector>

enum class AssignResult {
    Planned,       // dry run: would be sent
    Confirmed,     // answers at its new address with the new settings
    InPlace,       // already had them: nothing sent
    Refused,       // the camera refused the account (or its rights)
    NotConfirmed,  // sent, but never answered with the new settings
    NotSent,       // stopped, or the discovery socket failed, before its turn
    Absent,        // in the list, but not on the LAN
};

struct AssignRow {
    std::string mac;
    std::string name;
    std::string from;  // the current address; for an absent camera where the list saw it
    std::string to;    // the planned address; empty when none
    AssignResult result = AssignResult::Planned;
};

// "confirmed", "in-place", ...: the stable names scripts read.
const char* AssignResultName(AssignResult result);

// Columns CAMERA, NAME, OLD ADDRESS, NEW ADDRESS, RESULT; a dry run's plan
// leaves out the result of cameras still to be sent.
void PrintAssignTable(std::ostream& out, const std::vector<AssignRow>& rows);
// One JSON object per line: mac, from, to and (unless a dry run) result.
void PrintAssignJson(std::ostream& out, const std::vector<AssignRow>& rows, bool withResult);
