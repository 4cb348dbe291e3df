// SPDX-License-Identifier: GPL-3.0-or-later
// Changing one setting of a simulated camera from its "key=value" text, as
// given on the command line or in a configuration file.
#pragma once

#include <string>
#include <string_view>

#include "sim_camera.h"

namespace camsim {

// Keys: ip, mask, gateway, dns1, dns2, mac, port, uid, name, version, dhcp,
// ddns, user, password, rights. A value that does not fit its field is refused
// rather than cut: the camera is left unchanged and why says what is wrong.
bool ApplyCameraSetting(SimCamera& camera, std::string_view key, std::string_view value, std::string* why);

// The keys above, for help texts.
std::string_view CameraSettingKeys();

}  // namespace camsim
