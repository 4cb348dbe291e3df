// SPDX-License-Identifier: GPL-3.0-or-later
// The pure rules behind the main window's commands: reading an address into
// numbers, the address One Key Set gives a camera, storing texts into a record
// for a set request, and the lines of the exported camera list.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "discovery/device_record.h"
#include "netcard/adapter_info.h"

// The four numbers of a dotted address; a part that is missing, and every
// part after it, is -1. Each part is trimmed and read like the C library's atoi.
std::array<int, 4> ParseIPv4(std::string_view text);

// Four numbers 0-255 separated by dots, white space allowed around each.
bool IsDottedIPv4(std::string_view text);

// The address One Key Set proposes: the computer's first three numbers and the
// camera's last one, moved on by one when it collides with the computer's
// (188 when that passes 255). Empty when either address is not dotted IPv4:
// numbers read from "1.2.3" or "1.2.3.300" would configure the camera wrongly.
std::string OneKeySetAddress(std::string_view computerIp, std::string_view cameraIp);

// Why One Key Set cannot be done for a camera from an adapter.
enum class OneKeySetRefusal {
    None,
    ComputerAddress,  // the adapter has no usable IPv4 address
    CameraAddress,    // the camera reported no usable IPv4 address
};
OneKeySetRefusal CheckOneKeySet(const AdapterInfo& adapter, const DeviceRecord& camera);

// What One Key Set proposes for a camera on the computer's network.
struct NetConfig {
    std::string ip;
    std::string mask;
    std::string gateway;
    std::string dns1;
    std::string dns2;
};
NetConfig OneKeySetConfig(const AdapterInfo& adapter, const DeviceRecord& camera);

// Which rule gave One Key Set's address.
enum class OneKeySetRule {
    Usual,     // the computer's first three numbers and the camera's last (OneKeySetAddress)
    NextFree,  // the usual address was unusable or taken: the next free host upward
    None,      // no free host address in the adapter's subnet: refused
};

struct OneKeySetProposal {
    OneKeySetRule rule = OneKeySetRule::None;
    NetConfig config;  // config.ip is empty when rule is None
};

// One Key Set's settings for a camera: an address that is a host of the
// adapter's subnet (by its mask), not reserved, and used neither by this
// computer (`computerAddresses`, the adapter's own included) nor by any
// listed camera other than the camera itself. The usual address when it is
// such an address, else the next one upward, wrapping inside the subnet.
// Call after CheckOneKeySet found nothing.
OneKeySetProposal ProposeOneKeySet(const AdapterInfo& adapter, const DeviceRecord& camera,
                                   const std::vector<DeviceRecord>& cameras,
                                   const std::vector<std::string>& computerAddresses);

// "usual" or "next-free" (or "none"): the stable name scripts read.
std::string_view OneKeySetRuleName(OneKeySetRule rule);

// Clears the field and stores the text with its terminator. A text that does
// not fit is refused (false, field unchanged): a cut value would configure the
// camera wrongly.
template <size_t N>
bool PutField(char (&field)[N], std::string_view text)
{
    return PutFieldText(field, text);
}

// Stores account, password and the proposed settings into a copy of the
// camera's record; everything else stays as the camera sent it. False (and
// the record unchanged) when a value does not fit its field.
bool ApplyOneKeySet(DeviceRecord& record, const NetConfig& config, std::string_view account,
                    std::string_view password);
