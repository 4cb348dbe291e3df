// SPDX-License-Identifier: GPL-3.0-or-later
// vistrel-cli upgrade with the clock its waits run on, so tests can run a
// whole upgrade in a fraction of its real time.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cli_input.h"
#include "support/clock.h"

int RunUpgradeWithClock(const std::vector<std::string>& args, const CliInput& input, std::ostream& out,
                        std::ostream& err, IClock& clock);
