// SPDX-License-Identifier: GPL-3.0-or-later
// Plans a range of fixed addresses for many cameras at once: each camera gets
// the next free host address from a first one upward, checked by the same
// rules as a single change.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/setting_checks.h"
#include "discovery/device_record.h"

// In which order the cameras take the addresses.
enum class AssignOrder {
    List,  // as given
    Mac,   // by MAC, lowest first
    Ip,    // by current address, lowest first (cameras without one last)
};

// What every camera of the range gets besides its own address.
struct RangeSettings {
    std::string first;  // the lowest address to hand out
    std::string mask;
    std::string gateway;  // may be empty: no gateway
    std::string dns1;
    std::string dns2;
    AssignOrder order = AssignOrder::List;
};

struct PlannedCamera {
    DeviceRecord current;   // the camera's last reply
    DeviceRecord proposed;  // what to send: the reply with the range's settings, DHCP off
    bool inPlace = false;   // it already answers with exactly these settings: nothing to send
    std::vector<SettingFinding> findings;  // why sending it would be wrong
};

enum class PlanRefusal {
    None,
    BadRange,        // the first address or the mask is unusable (rangeFindings say why)
    OutOfAddresses,  // the subnet has too few free host addresses (missing says how many)
    CameraFindings,  // some planned camera has findings
};

struct AddressPlan {
    PlanRefusal refusal = PlanRefusal::None;
    int missing = 0;
    std::vector<SettingFinding> rangeFindings;
    std::vector<PlannedCamera> cameras;  // in the plan's order; those without an address are left out
};

// Plans `cameras` (each a distinct device). `devices` is everything heard on
// the LAN (the cameras themselves may be among them): an address any of them
// uses is skipped, as are this computer's, the gateway, the DNS servers and
// the subnet's network and broadcast addresses. A camera keeps its own
// address only when no other device answers there. `adapterIp` as for
// CheckCameraSettings.
AddressPlan PlanAddresses(const std::vector<DeviceRecord>& cameras, const RangeSettings& range,
                          const std::vector<DeviceRecord>& devices,
                          const std::vector<std::string>& computerAddresses, std::string_view adapterIp = {});

// "list", "mac", "ip"; false when the text is none of them.
bool ParseAssignOrder(std::string_view text, AssignOrder& order);
