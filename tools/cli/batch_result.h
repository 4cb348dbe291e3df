// SPDX-License-Identifier: GPL-3.0-or-later
// How one camera's job in a batch upgrade ended, for the summary.
#pragma once

#include <cstdint>
#include <string>

#include "batch_camera.h"
#include "cgi/upgrade_types.h"

enum class JobEnd {
    NotStarted,  // still queued when the batch was stopped
    Ended,       // the job ran to its end
    Stopped,     // aborted by a stop request; status is where it stood
};

struct JobResult {
    BatchCamera camera;              // where the camera answered last
    std::string movedFrom;           // the listed address ("ADDR:PORT") when the camera moved away from it
    JobEnd end = JobEnd::NotStarted;
    int32_t status = UPGD_ST_BEGIN;  // the last status reported
    std::string oldVersion;          // empty when not known
    std::string newVersion;          // what the camera reported after its restart
    std::string note;                // replaces the status's usual meaning when set
    std::string httpStatus;          // "404 Not Found" when the job ended with CGI_RET_HTTP_STATUS
};

// Only a camera back with a new version counts.
inline bool IsUpgraded(const JobResult& result)
{
    return result.end != JobEnd::NotStarted && result.status == UPGD_ST_DONE;
}

// Back with the version it had, after taking a file or a forced upgrade:
// neither upgraded nor failed.
inline bool IsSameVersion(const JobResult& result)
{
    return result.end == JobEnd::Ended && result.status == UPGD_ST_SAME_VERSION;
}
