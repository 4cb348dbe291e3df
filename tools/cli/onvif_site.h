// SPDX-License-Identifier: GPL-3.0-or-later
// The ONVIF cameras of a listing next to the native ones: a camera that
// answers both is its native row with the endpoint noted, the others are
// rows of their own.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "discovery/device_record.h"
#include "onvif/onvif_camera.h"

struct OnvifSite {
    // Per native camera, in the same order: its ONVIF side, when it has one.
    std::vector<std::optional<onvif::OnvifCamera>> ofNative;
    // The cameras that answered WS-Discovery alone, by address.
    std::vector<onvif::OnvifCamera> others;
    // Per ONVIF-only camera, in the same order, the adapter it answered on;
    // filled only when several adapters were probed.
    std::vector<std::string> otherAdapters;
};

OnvifSite PairOnvifCameras(const std::vector<DeviceRecord>& natives, const std::vector<onvif::OnvifCamera>& cameras);
