// SPDX-License-Identifier: GPL-3.0-or-later
// The table that ends an upgrade run: each camera with its version before and
// after and how its job ended, as text columns or one JSON object.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "batch_result.h"

// "UPGD_ST_DONE (38)", or "not started".
std::string ResultName(const JobResult& result);
// A short explanation of how the job ended, and where the camera moved from.
std::string ResultMeaning(const JobResult& result);

void PrintSummaryTable(std::ostream& out, const std::vector<JobResult>& results);
// One line: {"event": "summary", "stopped": ..., "cameras": [...]}.
void PrintSummaryJson(std::ostream& out, const std::vector<JobResult>& results, bool stopped);
