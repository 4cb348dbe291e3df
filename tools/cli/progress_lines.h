// SPDX-License-Identifier: GPL-3.0-or-later
// Prints upgrade progress from any thread, one whole line per camera and
// status, flushed at once: as the single upgrade always did, with the camera's
// address in front for a batch, or one JSON object per line.
#pragma once

#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>

#include "batch_camera.h"

enum class ProgressFormat { Single, Batch, Json };

class ProgressPrinter {
public:
    ProgressPrinter(std::ostream& out, ProgressFormat format) : m_out(out), m_format(format) {}

    // version: the camera's current version with UPGD_ST_CURRENT_VER, the
    // latest one with UPGD_ST_LATEST_VER; seconds shows with counted statuses.
    void Status(const BatchCamera& camera, int32_t status, int32_t seconds, const std::string& version);
    // The camera answers at another address now: "camera moved: OLD -> NEW".
    void Moved(const BatchCamera& from, const BatchCamera& to);
    // Text of whole lines, written in one piece.
    void Write(const std::string& text);
    ProgressFormat Format() const { return m_format; }

private:
    std::mutex m_lock;
    std::ostream& m_out;
    const ProgressFormat m_format;
};

// The seconds counter of these statuses moves on; the others stand still.
bool IsCountedStatus(int32_t status);
// A counted status is printed again every so many seconds.
constexpr int32_t PROGRESS_REPEAT_SECONDS = 10;
