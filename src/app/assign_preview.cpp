// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/assign_preview.h"

#include <map>

#include "app/camera_table.h"

// The rows come from PlanAddresses in two passes: first one row per planned camera in the plan's
// order, then the chosen cameras the plan left out. Problems are counted per row, plus one for an
// unusable range.
AssignPreview PreviewAssignment(const std::vector<DeviceRecord>& chosen, const RangeSettings& range,
                                const std::vector<DeviceRecord>& listed,
                                const std::vector<std::string>& computerAddresses, std::string_view adapterIp)
{
    AssignPreview preview;
    // A multimap, since several listed devices may answer with the same MAC text.
    std::multimap<std::string, const DeviceRecord*> byMac;
    for (const DeviceRecord& device : listed)
        byMac.emplace(MacText(device), &device);

    const AddressPlan plan = PlanAddresses(chosen, range, listed, computerAddresses, adapterIp);
    preview.range = plan.rangeFindings;
    preview.missing = plan.missing;
    if (!plan.rangeFindings.empty())
        ++preview.problems;

    std::map<std::string, bool> planned;
    const auto sharedMac = [&](const DeviceRecord& camera, PreviewRow& row) {
        const auto [from, to] = byMac.equal_range(MacText(camera));
        for (auto it = from; it != to; ++it) {
            if (FieldText(it->second->szIP) != FieldText(camera.szIP))
                row.problems.push_back({PreviewMark::SharedMac, {}, std::string(FieldText(it->second->szIP))});
        }
    };
    for (const PlannedCamera& p : plan.cameras) {
        PreviewRow row;
        row.camera = p.current;
        row.planned = std::string(FieldText(p.proposed.szIP));
        row.inPlace = p.inPlace;
        for (const SettingFinding& finding : p.findings)
            row.problems.push_back({PreviewMark::Finding, finding, {}});
        sharedMac(p.current, row);
        // Keyed like the camera table, so the next loop skips exactly the cameras the plan
        // covered.
        planned[CameraKey(p.current)] = true;
        preview.rows.push_back(std::move(row));
    }
    for (const DeviceRecord& camera : chosen) {
        if (planned.count(CameraKey(camera)) != 0)
            continue;
        PreviewRow row;
        row.camera = camera;
        // With an unusable range, its findings already count once, so left-out cameras get no
        // NoAddress mark of their own.
        if (plan.rangeFindings.empty())
            row.problems.push_back({PreviewMark::NoAddress, {}, {}});
        sharedMac(camera, row);
        preview.rows.push_back(std::move(row));
    }
    for (const PreviewRow& row : preview.rows)
        preview.problems += row.problems.empty() ? 0 : 1;
    // Cameras to send are copied only when no row and no range problem remains, so a run can never
    // send part of a flawed plan.
    if (preview.problems == 0)
        preview.cameras = plan.cameras;
    return preview;
}
