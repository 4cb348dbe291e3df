// SPDX-License-Identifier: GPL-3.0-or-later
// Runs upgrade jobs for a list of cameras, at most settings.parallel at once
// and in list order, until every job has ended or the user asks to stop.
#pragma once

#include <vector>

#include "batch_job.h"
#include "batch_result.h"
#include "camera_follower.h"
#include "cli_input.h"

struct BatchOutcome {
    std::vector<JobResult> results;  // in list order
    bool stopped = false;            // a stop request aborted running jobs or left some unstarted
};

// On a stop request every running job is aborted and joined (within about a
// second) and no further job starts. With a follower, once a second a job
// whose camera IsFollowed is moved to where discovery lists the camera's MAC.
BatchOutcome RunBatchUpgrade(const std::vector<BatchCamera>& cameras, const BatchSettings& settings,
                             ProgressPrinter& printer, const CliInput& input, IClock& clock,
                             CameraFollower* follower = nullptr);
