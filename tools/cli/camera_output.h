// SPDX-License-Identifier: GPL-3.0-or-later
// How the command-line tool prints cameras: one text line each, or JSON.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "app/camera_conflicts.h"
#include "discovery/device_record.h"

// Per camera, in the same order, the conflicts it takes part in (as
// FindCameraConflicts finds them); empty: none known.
using CameraConflicts = std::vector<std::vector<CameraConflict>>;

// A camera in a conflict ends its line with a "!" column, and a closing line
// after the list says what the mark means.
void PrintCameraLines(std::ostream& out, const std::vector<DeviceRecord>& cameras,
                      const CameraConflicts& conflicts = {});
// A camera in a conflict carries "conflicts": [{"kind", "mac", "ip"}, ...],
// naming the other party of each.
void PrintCameraJson(std::ostream& out, const std::vector<DeviceRecord>& cameras,
                     const CameraConflicts& conflicts = {});

// {"kind": "mac", "mac": ..., "ip": ...}
void WriteConflictJson(std::ostream& out, const CameraConflict& conflict);
// "mac 02:56:53:00:00:01 at 192.168.1.20": for people.
std::string ConflictText(const CameraConflict& conflict);

// One camera's columns of a listing line, tab-separated, without the line end.
void WriteCameraColumns(std::ostream& out, const DeviceRecord& camera);
// One camera's members of a JSON object ("mode": ... "ddns_password": ...),
// without the braces.
void WriteCameraJsonMembers(std::ostream& out, const DeviceRecord& camera);
// One camera as a JSON object on one line.
std::string CameraJsonObject(const DeviceRecord& camera);
