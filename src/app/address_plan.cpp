// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/address_plan.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace {

// An address someone answers at; planning gives it to no camera but the device itself.
struct Holder {
    uint32_t address;
    const DeviceRecord* device;  // null: the computer, the gateway or a DNS server
};

// Same MAC and same current address: one MAC seen at two addresses counts as two holders, so each
// blocks the other.
bool SameDevice(const DeviceRecord& a, const DeviceRecord& b)
{
    return std::memcmp(a.byMac, b.byMac, sizeof a.byMac) == 0 && FieldText(a.szIP) == FieldText(b.szIP);
}

// List order keeps the input order; the stable sorts keep it among equal keys.
std::vector<DeviceRecord> Ordered(std::vector<DeviceRecord> cameras, AssignOrder order)
{
    if (order == AssignOrder::Mac) {
        std::stable_sort(cameras.begin(), cameras.end(), [](const DeviceRecord& a, const DeviceRecord& b) {
            return std::memcmp(a.byMac, b.byMac, sizeof a.byMac) < 0;
        });
    } else if (order == AssignOrder::Ip) {
        const auto key = [](const DeviceRecord& r) {
            uint32_t value = 0;
            // An unreadable address gets key 2^32, above any 32-bit value, so it sorts after every
            // valid one.
            return DottedIPv4Value(FieldText(r.szIP), value) ? uint64_t{value} : uint64_t{1} << 32;
        };
        std::stable_sort(cameras.begin(), cameras.end(),
                         [&key](const DeviceRecord& a, const DeviceRecord& b) { return key(a) < key(b); });
    }
    return cameras;
}

std::string DottedText(uint32_t value)
{
    return std::to_string(value >> 24) + "." + std::to_string((value >> 16) & 0xFF) + "." +
           std::to_string((value >> 8) & 0xFF) + "." + std::to_string(value & 0xFF);
}

bool SameSettings(const DeviceRecord& a, const DeviceRecord& b)
{
    return FieldText(a.szIP) == FieldText(b.szIP) && FieldText(a.szMask) == FieldText(b.szMask) &&
           FieldText(a.szGateway) == FieldText(b.szGateway) && FieldText(a.szDns1) == FieldText(b.szDns1) &&
           FieldText(a.szDns2) == FieldText(b.szDns2) && a.byDhcp == b.byDhcp;
}

}  // namespace

bool ParseAssignOrder(std::string_view text, AssignOrder& order)
{
    // Matching is exact and case-sensitive; on unknown text `order` is left as it was.
    if (text == "list")
        order = AssignOrder::List;
    else if (text == "mac")
        order = AssignOrder::Mac;
    else if (text == "ip")
        order = AssignOrder::Ip;
    else
        return false;
    return true;
}

// Gives each camera, in the chosen order, the next address from range.first that is neither the
// network nor the broadcast address, not given already, and not held by another device, the
// computer, the gateway or a DNS server.
AddressPlan PlanAddresses(const std::vector<DeviceRecord>& cameras, const RangeSettings& range,
                          const std::vector<DeviceRecord>& devices,
                          const std::vector<std::string>& computerAddresses, std::string_view adapterIp)
{
    AddressPlan plan;
    uint32_t first = 0;
    uint32_t mask = 0;
    if (!DottedIPv4Value(range.first, first))
        plan.rangeFindings.push_back({SettingProblem::AddressUnusable, range.first});
    if (!DottedIPv4Value(range.mask, mask) || !HostMask(mask)) {
        // The single-change rules tell a mask that is not one from one without hosts.
        const bool contiguous = DottedIPv4Value(range.mask, mask) && mask != 0 && ((~mask & (~mask + 1)) == 0);
        plan.rangeFindings.push_back(
            {contiguous ? SettingProblem::MaskLeavesNoHost : SettingProblem::MaskNotContiguous, range.mask});
    }
    // Both range problems can be reported at once; nothing is planned then.
    if (!plan.rangeFindings.empty()) {
        plan.refusal = PlanRefusal::BadRange;
        return plan;
    }

    // Text that is not a dotted IPv4 address adds no holder.
    std::vector<Holder> holders;
    const auto hold = [&holders](std::string_view text, const DeviceRecord* device) {
        uint32_t value = 0;
        if (DottedIPv4Value(text, value))
            holders.push_back({value, device});
    };
    for (const DeviceRecord& device : devices)
        hold(FieldText(device.szIP), &device);
    for (const DeviceRecord& camera : cameras)
        hold(FieldText(camera.szIP), &camera);
    for (const std::string& mine : computerAddresses)
        hold(mine, nullptr);
    for (const std::string* other : {&range.gateway, &range.dns1, &range.dns2})
        hold(*other, nullptr);

    // Free for `camera` unless someone else holds it.
    const auto taken = [&holders](uint32_t address, const DeviceRecord& camera) {
        return std::any_of(holders.begin(), holders.end(), [&](const Holder& h) {
            return h.address == address && (h.device == nullptr || !SameDevice(*h.device, camera));
        });
    };

    const uint32_t network = first & mask;
    const uint32_t broadcast = network | ~mask;
    std::vector<DeviceRecord> everyone = devices;
    everyone.insert(everyone.end(), cameras.begin(), cameras.end());
    std::set<uint32_t> given;
    // Shared by every camera: each search goes on from where the last stopped, so a camera whose
    // own address lies below `next` cannot stay in place.
    uint64_t next = first;
    for (const DeviceRecord& camera : Ordered(cameras, range.order)) {
        // The proposal starts as a copy of the camera, so its MAC and other fields carry over;
        // DHCP is always turned off.
        PlannedCamera planned{camera, camera, false, {}};
        planned.proposed.byDhcp = 0;
        // The camera's own address is free for it when nobody else answers
        // there: then it stays in place.
        bool found = false;
        for (; next < broadcast; ++next) {
            const auto candidate = static_cast<uint32_t>(next);
            if (candidate == network || given.count(candidate) != 0)
                continue;
            if (taken(candidate, camera))
                continue;
            found = true;
            break;
        }
        // A camera without an address is left out of plan.cameras and only counted.
        if (!found) {
            ++plan.missing;
            continue;
        }
        const auto address = static_cast<uint32_t>(next++);
        given.insert(address);
        PutFieldText(planned.proposed.szIP, DottedText(address));
        PutFieldText(planned.proposed.szMask, range.mask);
        PutFieldText(planned.proposed.szGateway, range.gateway);
        PutFieldText(planned.proposed.szDns1, range.dns1);
        PutFieldText(planned.proposed.szDns2, range.dns2);
        // A camera that already has exactly these static settings is in place and is not checked.
        planned.inPlace = SameSettings(camera, planned.proposed);
        if (!planned.inPlace) {
            planned.findings = CheckCameraSettings(camera, planned.proposed, everyone, computerAddresses, adapterIp);
            // Only the first camera with findings sets CameraFindings, and only while no refusal
            // is set.
            if (!planned.findings.empty() && plan.refusal == PlanRefusal::None)
                plan.refusal = PlanRefusal::CameraFindings;
        }
        plan.cameras.push_back(std::move(planned));
    }
    // Running out of addresses overrides CameraFindings.
    if (plan.missing > 0)
        plan.refusal = PlanRefusal::OutOfAddresses;
    return plan;
}
