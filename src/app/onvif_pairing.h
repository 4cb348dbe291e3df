// SPDX-License-Identifier: GPL-3.0-or-later
// A camera that answers both our own search and WS-Discovery at one address is
// one camera: its row is the native one, with the ONVIF endpoint noted on it.
// The window's list and the command line's discover both pair with this rule.
#pragma once

#include <vector>

#include "discovery/device_record.h"
#include "onvif/onvif_camera.h"

// True when the ONVIF camera's chosen device service address is the native
// camera's address.
bool IsSameCamera(const DeviceRecord& native, const onvif::OnvifCamera& camera);

// Index of the first native camera that the ONVIF camera is, -1 for none.
int PairedNativeCamera(const std::vector<DeviceRecord>& natives, const onvif::OnvifCamera& camera);
