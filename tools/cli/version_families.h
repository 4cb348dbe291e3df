// SPDX-License-Identifier: GPL-3.0-or-later
// Before a smart upgrade with one --version for every camera: each camera's
// own version is read, and the batch is refused when any is of another
// family than that version, so no camera is offered another family's firmware.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "batch_job.h"
#include "cli_input.h"

enum class FamilyCheck {
    Agreed,   // every camera that answered is of the version's family
    Refused,  // at least one is not; the reasons were written
    Stopped,  // the user asked to stop while versions were read
};

// Reads the versions at most settings.parallel at a time. A camera that does
// not answer is left to its job, which reads its version again before it
// sends anything.
FamilyCheck CheckVersionFamilies(const std::vector<BatchCamera>& cameras, const BatchSettings& settings,
                                 const std::string& version, const CliInput& input, std::ostream& err);
