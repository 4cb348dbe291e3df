// SPDX-License-Identifier: GPL-3.0-or-later
// How the command-line tool prints cameras: one text line each, or JSON.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "discovery/device_record.h"

void PrintCameraLines(std::ostream& out, const std::vector<DeviceRecord>& cameras);
void PrintCameraJson(std::ostream& out, const std::vector<DeviceRecord>& cameras);

// One camera's columns of a listing line, tab-separated, without the line end.
void WriteCameraColumns(std::ostream& out, const DeviceRecord& camera);
// One camera's members of a JSON object ("mode": ... "ddns_password": ...),
// without the braces.
void WriteCameraJsonMembers(std::ostream& out, const DeviceRecord& camera);
// One camera as a JSON object on one line.
std::string CameraJsonObject(const DeviceRecord& camera);
