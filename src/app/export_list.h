// SPDX-License-Identifier: GPL-3.0-or-later
// The exported camera list: one fixed-width line per camera, "\r\n" line ends,
// no header and no byte-order mark.
#pragma once

#include <string>
#include <vector>

#include "discovery/device_record.h"

// Line number (from 1), Mode, name, address, port and MAC, padded on the right
// to 8, 8, 20, 20, 8 and 20 characters; longer texts are not cut. Control
// characters in the camera's texts are written as '?', so the file keeps one
// line per camera whatever a camera sends.
std::string ExportLine(int number, const DeviceRecord& camera);

// Writes the lines of the cameras, in order, to path (created or emptied).
// False when the file cannot be written.
bool WriteExportFile(const std::string& path, const std::vector<DeviceRecord>& cameras);
