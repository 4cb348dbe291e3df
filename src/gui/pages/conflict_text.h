// SPDX-License-Identifier: GPL-3.0-or-later
// What the window says about a camera's conflicts on the network: one line
// per kind, naming the other parties, for the list's tooltip and the General
// page.
#pragma once

#include <QString>

#include <vector>

#include "app/camera_conflicts.h"

namespace vistrel {

// Empty for a camera without conflicts. A kind with many other parties (a
// factory MAC shared by a whole batch) names the first few and ends in "…".
QString ConflictLines(const std::vector<CameraConflict>& conflicts);

}  // namespace vistrel
