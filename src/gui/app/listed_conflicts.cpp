// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/listed_conflicts.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace {

// Copies the record's MAC bytes into a zeroed 64-bit number so it can key a hash map; equal MACs
// give equal numbers.
uint64_t MacNumber(const DeviceRecord& record)
{
    uint64_t number = 0;
    std::memcpy(&number, record.byMac, sizeof record.byMac);
    return number;
}

}  // namespace

std::vector<std::vector<CameraConflict>> FindListedConflicts(const std::vector<DeviceRecord>& cameras,
                                                             const std::vector<std::string>& computerAddresses)
{
    std::unordered_map<uint64_t, int> macs;
    // Keys are views into the cameras' own address fields, so they stay valid only while the
    // cameras vector is unchanged.
    std::unordered_map<std::string_view, int> addresses;
    macs.reserve(cameras.size());
    addresses.reserve(cameras.size());
    for (const DeviceRecord& camera : cameras) {
        ++macs[MacNumber(camera)];
        ++addresses[FieldText(camera.szIP)];
    }
    std::vector<size_t> candidates;
    for (size_t i = 0; i < cameras.size(); ++i) {
        const std::string_view ip = FieldText(cameras[i].szIP);
        if (macs[MacNumber(cameras[i])] > 1 || addresses[ip] > 1 ||
            std::find(computerAddresses.begin(), computerAddresses.end(), ip) != computerAddresses.end())
            candidates.push_back(i);
    }

    // One entry per listed camera; non-candidates keep an empty list.
    std::vector<std::vector<CameraConflict>> found(cameras.size());
    if (candidates.empty())
        return found;
    std::vector<DeviceRecord> subset;
    subset.reserve(candidates.size());
    for (const size_t i : candidates)
        subset.push_back(cameras[i]);
    std::vector<std::vector<CameraConflict>> subsetFound = FindCameraConflicts(subset, computerAddresses);
    // The subset keeps the list's order, so entry k belongs to the camera at candidates[k].
    for (size_t k = 0; k < candidates.size(); ++k)
        found[candidates[k]] = std::move(subsetFound[k]);
    return found;
}
