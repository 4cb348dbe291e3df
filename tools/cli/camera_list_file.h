// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the camera list that `vistrel-cli discover --json` writes (a JSON array
// of objects with ip, port, mac, name, version, ...) into upgrade jobs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "batch_camera.h"

// False, with a reason naming the entry at fault, unless the text is an array
// of at least one object, each with an IPv4 "ip" text and a "port" number from
// 1 to 65535; "name", "mac" and "version", when present, must be texts, and
// "dhcp" true or false. An entry whose "protocol" is not "native" (an ONVIF
// camera) refuses the whole list, naming every such entry.
bool ParseCameraList(std::string_view text, std::vector<BatchCamera>& cameras, std::string& why);

// The same for the file at path (at most a few megabytes).
bool ReadCameraListFile(const std::string& path, std::vector<BatchCamera>& cameras, std::string& why);
