// SPDX-License-Identifier: GPL-3.0-or-later
// Checks a camera's new network settings against the other cameras and this
// computer before they are sent, so that a slip of the finger cannot take a
// camera off the network or away from its neighbours.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "discovery/device_record.h"

enum class SettingProblem {
    AddressUnusable,        // the new address is not four numbers 0-255
    AddressUsedByCamera,    // another camera (another MAC) answers at the new address
    AddressUsedByComputer,  // this computer has the new address
    MaskNotContiguous,      // the mask is not ones followed by zeros, or is 0.0.0.0
    OutsideGatewaySubnet,   // address and gateway differ within the mask
    PortOutOfRange,         // the HTTP port is 0
    AddressReserved,        // 0.0.0.0/8, 127.0.0.0/8 (off a loopback adapter), multicast or 240.0.0.0/4
    AddressIsNetwork,       // the subnet's own address (host part all zeros)
    AddressIsBroadcast,     // the subnet's broadcast address (host part all ones)
    MaskLeavesNoHost,       // 255.255.255.254 or 255.255.255.255: no room for a camera and its peers
    GatewayIsAddress,       // the gateway is the camera's own new address
};

struct SettingFinding {
    SettingProblem problem;
    // What the problem is about: the other camera's MAC, the address, the
    // mask, the gateway or the port.
    std::string detail;
};

// The findings for sending `proposed` to the camera whose last reply is
// `current`. The address rules apply only when the camera keeps a fixed
// address and its address, mask, gateway or mode change: a set request that
// renames a camera does not fail on a conflict it did not cause. `cameras`
// are the cameras listed (the camera itself may be among them);
// `computerAddresses` are this computer's IPv4 addresses. `adapterIp` is the
// address discovery runs on: loopback addresses are refused unless it is one
// itself (a simulated network on this computer).
std::vector<SettingFinding> CheckCameraSettings(const DeviceRecord& current, const DeviceRecord& proposed,
                                                const std::vector<DeviceRecord>& cameras,
                                                const std::vector<std::string>& computerAddresses,
                                                std::string_view adapterIp = {});

// True when no camera can have the address whatever its subnet: the zero
// network, loopback unless allowed, multicast, the reserved block.
bool ReservedIPv4(uint32_t address, bool loopbackAllowed);

// True when `mask` is ones followed by zeros and leaves room for hosts
// besides the network and broadcast addresses (at most /30).
bool HostMask(uint32_t mask);

// "address-in-use-by-camera" and so on: a stable name for scripts.
std::string_view SettingProblemName(SettingProblem problem);

// An English sentence for the command line, with the finding's detail.
std::string SettingFindingText(const SettingFinding& finding);

// The findings in the interface language, one per line, then the question
// whether to send anyway: the window's warning before it sends.
std::string SettingWarningMessage(const std::vector<SettingFinding>& findings);

// The 32-bit value of a dotted IPv4 address; false when the text is not one.
bool DottedIPv4Value(std::string_view text, uint32_t& value);
