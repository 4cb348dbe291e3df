// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/setting_checks.h"

#include <cstring>

#include "app/one_key_set.h"
#include "app/onvif_rows.h"
#include "app/text_catalogue.h"
#include "res/string_table.h"

// Checks the settings edited for a camera before they are sent, and words the findings.
// CheckCameraSettings runs CheckAddress only for a fixed address whose address, mask, gateway or
// mode changed, and always checks the port. CheckAddress collects findings in order (address,
// clashes, mask, host part, gateway) and stops early when the address or mask cannot be read. Each
// SettingProblem has a stable name for scripts, an English sentence and a catalogue text for the
// warning box, and the mask and reserved-range tests are shared with One Key Set.
bool DottedIPv4Value(std::string_view text, uint32_t& value)
{
    if (!IsDottedIPv4(text))
        return false;
    const std::array<int, 4> parts = ParseIPv4(text);
    value = 0;
    for (int part : parts)
        value = (value << 8) | static_cast<uint32_t>(part);
    return true;
}

namespace {

bool ContiguousMask(uint32_t mask)
{
    // Ones followed by zeros: the inverted mask plus one is a power of two.
    // 0.0.0.0 would put the whole internet on the camera's link.
    const uint32_t hostBits = ~mask;
    return mask != 0 && (hostBits & (hostBits + 1)) == 0;
}

bool Within(uint32_t address, uint32_t network, int prefix)
{
    // Prefix 0 is special-cased because a 32-bit shift by 32 is undefined.
    const uint32_t mask = prefix == 0 ? 0 : ~uint32_t{0} << (32 - prefix);
    return (address & mask) == network;
}

bool AddressSettingsChange(const DeviceRecord& current, const DeviceRecord& proposed)
{
    // A change to DNS or the port alone does not call for the address checks.
    return FieldText(current.szIP) != FieldText(proposed.szIP) ||
           FieldText(current.szMask) != FieldText(proposed.szMask) ||
           FieldText(current.szGateway) != FieldText(proposed.szGateway) || current.byDhcp != proposed.byDhcp;
}

void CheckAddress(const DeviceRecord& proposed, const std::vector<DeviceRecord>& cameras,
                  const std::vector<std::string>& computerAddresses, bool loopbackAllowed,
                  std::vector<SettingFinding>& findings)
{
    const std::string address(FieldText(proposed.szIP));
    uint32_t ip = 0;
    // An unreadable address ends the checks, because every later test needs its number.
    if (!DottedIPv4Value(address, ip)) {
        findings.push_back({SettingProblem::AddressUnusable, address});
        return;
    }
    // A reserved address is reported, and the remaining checks still run.
    if (ReservedIPv4(ip, loopbackAllowed))
        findings.push_back({SettingProblem::AddressReserved, address});
    for (const DeviceRecord& other : cameras) {
        uint32_t otherIp = 0;
        // The camera being edited is skipped by identity, not by address, so keeping its own
        // address raises nothing; only the first clash is reported.
        if (!SameListedCamera(other, proposed) && DottedIPv4Value(FieldText(other.szIP), otherIp) && otherIp == ip) {
            // Another maker's camera has no MAC we know; its address names it.
            findings.push_back({SettingProblem::AddressUsedByCamera,
                                IsOnvifRecord(other) ? std::string(FieldText(other.szIP)) : MacText(other)});
            break;
        }
    }
    for (const std::string& mine : computerAddresses) {
        uint32_t computerIp = 0;
        // Only the first matching computer address is reported.
        if (DottedIPv4Value(mine, computerIp) && computerIp == ip) {
            findings.push_back({SettingProblem::AddressUsedByComputer, address});
            break;
        }
    }

    const std::string maskText(FieldText(proposed.szMask));
    uint32_t mask = 0;
    // A bad mask stops the checks before the host and gateway tests, which both need a valid mask.
    if (!DottedIPv4Value(maskText, mask) || !ContiguousMask(mask)) {
        findings.push_back({SettingProblem::MaskNotContiguous, maskText});
        return;
    }
    if (!HostMask(mask)) {
        findings.push_back({SettingProblem::MaskLeavesNoHost, maskText});
        return;
    }
    // Packets to these reach every host of the subnet, or none.
    if ((ip & ~mask) == 0)
        findings.push_back({SettingProblem::AddressIsNetwork, address});
    else if ((ip & ~mask) == ~mask)
        findings.push_back({SettingProblem::AddressIsBroadcast, address});
    // No gateway is a choice (an isolated network); a gateway the camera
    // cannot reach directly is not, nor the camera itself.
    const std::string gatewayText(FieldText(proposed.szGateway));
    uint32_t gateway = 0;
    if (!gatewayText.empty() && (!DottedIPv4Value(gatewayText, gateway) || (gateway & mask) != (ip & mask)))
        findings.push_back({SettingProblem::OutsideGatewaySubnet, gatewayText});
    else if (!gatewayText.empty() && gateway == ip)
        findings.push_back({SettingProblem::GatewayIsAddress, gatewayText});
}

}  // namespace

bool ReservedIPv4(uint32_t address, bool loopbackAllowed)
{
    // 169.254.0.0/16 is not here: cameras without a DHCP answer live there.
    return Within(address, 0x00000000, 8) || (!loopbackAllowed && Within(address, 0x7F000000, 8)) ||
           Within(address, 0xE0000000, 4) || Within(address, 0xF0000000, 4);
}

bool HostMask(uint32_t mask)
{
    // The host bits must be worth at least 3, so a /30 leaves two hosts besides the network and
    // broadcast addresses.
    return ContiguousMask(mask) && (~mask) >= 3;
}

std::vector<SettingFinding> CheckCameraSettings(const DeviceRecord& current, const DeviceRecord& proposed,
                                                const std::vector<DeviceRecord>& cameras,
                                                const std::vector<std::string>& computerAddresses,
                                                std::string_view adapterIp)
{
    std::vector<SettingFinding> findings;
    uint32_t adapter = 0;
    const bool loopbackAllowed = DottedIPv4Value(adapterIp, adapter) && Within(adapter, 0x7F000000, 8);
    // Under DHCP the typed address fields are not checked at all.
    if (proposed.byDhcp != 1 && AddressSettingsChange(current, proposed))
        CheckAddress(proposed, cameras, computerAddresses, loopbackAllowed, findings);
    // Port 0 is the only port value tested here.
    if (proposed.nHttpPort == 0)
        findings.push_back({SettingProblem::PortOutOfRange, "0"});
    return findings;
}

std::string_view SettingProblemName(SettingProblem problem)
{
    switch (problem) {
    case SettingProblem::AddressUnusable: return "address-unusable";
    case SettingProblem::AddressUsedByCamera: return "address-used-by-camera";
    case SettingProblem::AddressUsedByComputer: return "address-used-by-computer";
    case SettingProblem::MaskNotContiguous: return "mask-not-contiguous";
    case SettingProblem::OutsideGatewaySubnet: return "outside-gateway-subnet";
    case SettingProblem::PortOutOfRange: return "port-out-of-range";
    case SettingProblem::AddressReserved: return "address-reserved";
    case SettingProblem::AddressIsNetwork: return "address-is-network";
    case SettingProblem::AddressIsBroadcast: return "address-is-broadcast";
    case SettingProblem::MaskLeavesNoHost: return "mask-leaves-no-host";
    case SettingProblem::GatewayIsAddress: return "gateway-is-address";
    }
    // This is reached only for a value outside the enumerators.
    return "unknown";
}

std::string SettingFindingText(const SettingFinding& finding)
{
    const std::string& d = finding.detail;
    switch (finding.problem) {
    case SettingProblem::AddressUnusable:
        return "the new address '" + d + "' is not an IPv4 address";
    case SettingProblem::AddressUsedByCamera:
        return "the new address is already used by the camera " + d;
    case SettingProblem::AddressUsedByComputer:
        return "the new address " + d + " is this computer's";
    case SettingProblem::MaskNotContiguous:
        return "the mask '" + d + "' is not a network mask (ones followed by zeros, not 0.0.0.0)";
    case SettingProblem::OutsideGatewaySubnet:
        return "the gateway " + d + " is outside the new address's subnet";
    case SettingProblem::PortOutOfRange:
        return "the HTTP port " + d + " is outside 1 to 65535";
    case SettingProblem::AddressReserved:
        return "the new address " + d + " is reserved (zero network, loopback, multicast or 240.0.0.0/4)";
    case SettingProblem::AddressIsNetwork:
        return "the new address " + d + " is the subnet's network address";
    case SettingProblem::AddressIsBroadcast:
        return "the new address " + d + " is the subnet's broadcast address";
    case SettingProblem::MaskLeavesNoHost:
        return "the mask " + d + " leaves no room for hosts (at most 255.255.255.252)";
    case SettingProblem::GatewayIsAddress:
        return "the gateway " + d + " is the camera's own new address";
    }
    return {};
}

std::string SettingWarningMessage(const std::vector<SettingFinding>& findings)
{
    std::string message;
    for (const SettingFinding& f : findings) {
        // TEXT_SEND_ANYWAY is only a starting value; every enumerator below replaces it.
        int index = TEXT_SEND_ANYWAY;
        switch (f.problem) {
        case SettingProblem::AddressUnusable: index = TEXT_ADDRESS_UNUSABLE; break;
        case SettingProblem::AddressUsedByCamera: index = TEXT_ADDRESS_USED_BY_CAMERA; break;
        case SettingProblem::AddressUsedByComputer: index = TEXT_ADDRESS_USED_BY_COMPUTER; break;
        case SettingProblem::MaskNotContiguous: index = TEXT_MASK_NOT_CONTIGUOUS; break;
        case SettingProblem::OutsideGatewaySubnet: index = TEXT_GATEWAY_OUTSIDE_SUBNET; break;
        // This catalogue entry is given by its resource number less TEXT_ID_BASE; its text already
        // states the range, so no detail is appended.
        case SettingProblem::PortOutOfRange: index = 202 - TEXT_ID_BASE; break;  // says the range itself
        case SettingProblem::AddressReserved: index = TEXT_ADDRESS_RESERVED; break;
        case SettingProblem::AddressIsNetwork:
        case SettingProblem::AddressIsBroadcast: index = TEXT_ADDRESS_NOT_HOST; break;
        case SettingProblem::MaskLeavesNoHost: index = TEXT_MASK_NO_HOST; break;
        case SettingProblem::GatewayIsAddress: index = TEXT_GATEWAY_IS_ADDRESS; break;
        }
        message += text(index);
        if (f.problem != SettingProblem::PortOutOfRange)
            message += " " + f.detail;
        message += '\n';
    }
    // A blank line separates the findings from the closing prompt.
    message += '\n';
    message += text(TEXT_SEND_ANYWAY);
    return message;
}
