// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/onvif_pairing.h"

// Pairs an ONVIF camera with a native search result by exact address text. An ONVIF camera without
// an address never pairs, and when several native records share the address, the lowest index
// wins.
bool IsSameCamera(const DeviceRecord& native, const onvif::OnvifCamera& camera)
{
    return !camera.ip.empty() && FieldText(native.szIP) == camera.ip;
}

int PairedNativeCamera(const std::vector<DeviceRecord>& natives, const onvif::OnvifCamera& camera)
{
    for (size_t i = 0; i < natives.size(); ++i) {
        if (IsSameCamera(natives[i], camera))
            return static_cast<int>(i);
    }
    return -1;
}
