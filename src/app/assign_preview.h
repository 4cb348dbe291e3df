// SPDX-License-Identifier: GPL-3.0-or-later
// The plan of a range assignment as the window previews it: one row per
// chosen camera, in the plan's order, with every problem on the row it
// belongs to, so nothing is sent while any remains.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/address_plan.h"

enum class PreviewMark {
    Finding,       // the single-change rules object to the planned settings (finding says which)
    NoAddress,     // the subnet has no free address left for this camera
    SharedMac,     // another listed device answers with the same MAC (other: its address)
};

struct PreviewProblem {
    PreviewMark mark;
    SettingFinding finding;  // for Finding
    std::string other;       // for SharedMac
};

struct PreviewRow {
    DeviceRecord camera;
    std::string planned;  // empty when the camera gets no address
    bool inPlace = false;
    std::vector<PreviewProblem> problems;
};

struct AssignPreview {
    std::vector<PreviewRow> rows;         // the plan's order; cameras without an address last
    std::vector<SettingFinding> range;    // the first address or the mask itself is unusable
    std::vector<PlannedCamera> cameras;   // what a run sends (empty while any problem remains)
    int missing = 0;                      // addresses the subnet lacks
    int problems = 0;                     // rows with a problem, plus one for an unusable range

    bool Ready() const { return problems == 0 && !rows.empty(); }
};

// `chosen` are the selected cameras in list order; `listed` everything the
// list shows (the chosen among them). A device listed twice with one MAC is
// marked rather than planned: a set request to that MAC reaches both.
AssignPreview PreviewAssignment(const std::vector<DeviceRecord>& chosen, const RangeSettings& range,
                                const std::vector<DeviceRecord>& listed,
                                const std::vector<std::string>& computerAddresses, std::string_view adapterIp);
