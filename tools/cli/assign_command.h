// SPDX-License-Identifier: GPL-3.0-or-later
// vistrel-cli assign: many cameras to a planned range of fixed addresses in
// one search, with a bounded number of set requests out at once.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cli_input.h"

class IAdapterReader;

// How long the first search may take: every listed camera usually answers
// the first round; the others get a little longer to be heard too.
struct AssignTimes {
    int findSeconds = 6;
    int othersMilliseconds = 1000;
    int inFlightMilliseconds = 3000;  // a request without answer stops holding its place
};

int RunAssign(const std::vector<std::string>& args, const CliInput& input, std::ostream& out, std::ostream& err);
// `reader` reads the adapters (null: the computer's own).
int RunAssignWith(const std::vector<std::string>& args, const CliInput& input, std::ostream& out, std::ostream& err,
                  IAdapterReader* reader, AssignTimes times = {});
