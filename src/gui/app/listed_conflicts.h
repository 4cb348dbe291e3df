// SPDX-License-Identifier: GPL-3.0-or-later
// The conflicts of every listed camera, found cheaply enough to run whenever a
// camera joins or leaves a list of thousands.
#pragma once

#include <string>
#include <vector>

#include "app/camera_conflicts.h"

// FindCameraConflicts over the list, in the list's order. Only cameras that
// share their MAC or address with another, or answer at one of this
// computer's addresses, can take part in a conflict, so the core's rule runs
// on those alone (their partners are among them, in the same order); the
// others get none without it.
std::vector<std::vector<CameraConflict>> FindListedConflicts(const std::vector<DeviceRecord>& cameras,
                                                             const std::vector<std::string>& computerAddresses);
