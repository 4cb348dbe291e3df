// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/camera_conflicts.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "app/onvif_rows.h"

namespace {

// The raw MAC bytes, zeros included, as a hash key.
std::string MacKey(const DeviceRecord& record)
{
    return std::string(reinterpret_cast<const char*>(record.byMac), sizeof record.byMac);
}

}  // namespace

std::vector<std::vector<CameraConflict>> FindCameraConflicts(const std::vector<DeviceRecord>& cameras,
                                                             const std::vector<std::string>& computerAddresses)
{
    // Rows grouped by MAC and by address, so a list of thousands costs one pass.
    std::unordered_map<std::string, std::vector<size_t>> byMac;
    // Only non-empty address text is indexed, so rows without an address never meet here.
    std::unordered_map<std::string, std::vector<size_t>> byIp;
    // Another maker's camera has no MAC we know, so it takes part only in the
    // computer's conflict; a camera answering both searches is one native row.
    for (size_t i = 0; i < cameras.size(); ++i) {
        if (IsOnvifRecord(cameras[i]))
            continue;
        byMac[MacKey(cameras[i])].push_back(i);
        const std::string ip(FieldText(cameras[i].szIP));
        if (!ip.empty())
            byIp[ip].push_back(i);
    }

    // Parallel to cameras: found[i] belongs to cameras[i].
    std::vector<std::vector<CameraConflict>> found(cameras.size());
    for (size_t i = 0; i < cameras.size(); ++i) {
        const DeviceRecord& camera = cameras[i];
        const std::string ip(FieldText(camera.szIP));
        const std::string mac = MacText(camera);
        const bool onvif = IsOnvifRecord(camera);
        // ONVIF rows loop over an empty vector, so only the computer check below applies to them.
        for (const size_t other : onvif ? std::vector<size_t>() : byMac[MacKey(camera)]) {
            const std::string otherIp(FieldText(cameras[other].szIP));
            if (other != i && otherIp != ip)
                found[i].push_back({ConflictKind::Mac, mac, otherIp});
        }
        // Without an address there is nothing to compare: no Ip and no Computer conflict.
        if (ip.empty())
            continue;
        for (const size_t other : onvif ? std::vector<size_t>() : byIp[ip]) {
            // Two rows with one MAC at one address are not an Ip conflict; only a different MAC
            // there is.
            if (other != i && MacKey(cameras[other]) != MacKey(camera))
                found[i].push_back({ConflictKind::Ip, MacText(cameras[other]), ip});
        }
        // Runs for ONVIF rows too.
        if (std::find(computerAddresses.begin(), computerAddresses.end(), ip) != computerAddresses.end())
            found[i].push_back({ConflictKind::Computer, "", ip});
    }
    return found;
}

std::string_view ConflictKindName(ConflictKind kind)
{
    switch (kind) {
    case ConflictKind::Mac: return "mac";
    case ConflictKind::Ip: return "ip";
    case ConflictKind::Computer: return "computer";
    }
    // Reached only for a value outside the enumerators.
    return "";
}
