// SPDX-License-Identifier: GPL-3.0-or-later
// The text that configures one camera, "K:key=value,key=value", as given to
// --camera or written as one line of a configuration file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace camsim {

struct CameraLine {
    size_t number = 0;  // K, from 1
    std::vector<std::pair<std::string, std::string>> settings;
    std::string origin;  // where it was written, for messages: "--camera" or "file:line"
};

// Blanks around keys and values are dropped; "\," stands for a comma and "\\"
// for a backslash inside a value.
bool ParseCameraLine(std::string_view text, CameraLine* out, std::string* why);

// One camera per line; blank lines and lines starting with '#' are skipped.
// Appends to cameraLines; on failure why names the line.
bool ReadConfigFile(const std::string& path, std::vector<CameraLine>* cameraLines, std::string* why);

}  // namespace camsim
