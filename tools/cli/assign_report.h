// SPDX-License-Identifier: GPL-3.0-or-later
// What vistrel-cli assign prints: the plan before sending and, afterwards,
// each camera's old and new address with how it ended.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "app/address_assignment.h"

struct AssignRow {
    std::string mac;
    std::string name;
    std::string from;  // the current address; for an absent camera where the list saw it
    std::string to;    // the planned address; empty when none
    AssignResult result = AssignResult::Planned;
};

// Columns CAMERA, NAME, OLD ADDRESS, NEW ADDRESS, RESULT; a dry run's plan
// leaves out the result of cameras still to be sent.
void PrintAssignTable(std::ostream& out, const std::vector<AssignRow>& rows);
// One JSON object per line: mac, from, to and (unless a dry run) result.
void PrintAssignJson(std::ostream& out, const std::vector<AssignRow>& rows, bool withResult);
