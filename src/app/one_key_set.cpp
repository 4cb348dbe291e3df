// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/one_key_set.h"

#include <cstdio>
#include <cstring>
#include <set>

#include "app/setting_checks.h"
#include "support/text_number.h"


// Computes the address One Key Set gives a camera and stores the result in the camera's record.
// IsDottedIPv4 is the strict test, and ParseIPv4 the loose reader that is used only after that
// test passes. OneKeySetAddress builds the plain address from the computer's first three numbers
// and the camera's last one. ProposeOneKeySet checks that address against the adapter's subnet,
// the reserved ranges and every address in use, and scans for the next free host when it fails.
// ApplyOneKeySet writes the chosen settings into a copy of the record and commits the copy only
// when every field fits.
std::array<int, 4> ParseIPv4(std::string_view text)
{
    std::array<int, 4> parts = {-1, -1, -1, -1};
    size_t start = 0;
    // Only three dots are sought, so everything after the third dot, further dots included, goes
    // to the fourth part.
    for (int i = 0; i < 3; ++i) {
        const size_t dot = text.find('.', start);
        if (dot == std::string_view::npos)
            return parts;
        parts[static_cast<size_t>(i)] = vistrel::LeadingInt(text.substr(start, dot - start));
        start = dot + 1;
    }
    parts[3] = vistrel::LeadingInt(text.substr(start));
    return parts;
}

bool IsDottedIPv4(std::string_view text)
{
    int parts = 0;
    for (;;) {
        const size_t dot = text.find('.');
        // Each trimmed part must be one to three digits: "1..2.3.4" and "1.2.3.4." fail on an
        // empty part.
        const std::string_view part = vistrel::Trimmed(text.substr(0, dot));
        if (part.empty() || part.size() > 3)
            return false;
        int value = 0;
        for (char c : part) {
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + (c - '0');
        }
        if (value > 255)
            return false;
        ++parts;
        // The text must end at the fourth part; a fifth part is refused before it is read.
        if (dot == std::string_view::npos)
            return parts == 4;
        if (parts == 4)
            return false;
        text.remove_prefix(dot + 1);
    }
}

OneKeySetRefusal CheckOneKeySet(const AdapterInfo& adapter, const DeviceRecord& camera)
{
    if (!IsDottedIPv4(adapter.strIP))
        return OneKeySetRefusal::ComputerAddress;
    if (!IsDottedIPv4(FieldText(camera.szIP)))
        return OneKeySetRefusal::CameraAddress;
    return OneKeySetRefusal::None;
}

std::string OneKeySetAddress(std::string_view computerIp, std::string_view cameraIp)
{
    if (!IsDottedIPv4(computerIp) || !IsDottedIPv4(cameraIp))
        return {};
    const auto p = ParseIPv4(computerIp);
    const auto c = ParseIPv4(cameraIp);
    int last = c[3];
    if (c[3] == p[3]) {
        last = c[3] + 1;
        if (last > 255)
            last = 188;
    }
    char address[64];
    std::snprintf(address, sizeof address, "%d.%d.%d.%d", p[0], p[1], p[2], last);
    return address;
}

NetConfig OneKeySetConfig(const AdapterInfo& adapter, const DeviceRecord& camera)
{
    return {OneKeySetAddress(adapter.strIP, FieldText(camera.szIP)), adapter.strMask, adapter.strGateway,
            adapter.strDns1, adapter.strDns2};
}

namespace {

std::string DottedText(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", value >> 24, (value >> 16) & 0xFF, (value >> 8) & 0xFF,
                  value & 0xFF);
    return text;
}

}  // namespace

OneKeySetProposal ProposeOneKeySet(const AdapterInfo& adapter, const DeviceRecord& camera,
                                   const std::vector<DeviceRecord>& cameras,
                                   const std::vector<std::string>& computerAddresses)
{
    OneKeySetProposal proposal;
    proposal.config = {{}, adapter.strMask, adapter.strGateway, adapter.strDns1, adapter.strDns2};
    uint32_t computer = 0;
    uint32_t mask = 0;
    uint32_t usual = 0;
    // An unreadable address or mask, or a mask that leaves no host room, returns rule None with an
    // empty ip.
    if (!DottedIPv4Value(adapter.strIP, computer) || !DottedIPv4Value(adapter.strMask, mask) || !HostMask(mask) ||
        !DottedIPv4Value(OneKeySetAddress(adapter.strIP, FieldText(camera.szIP)), usual))
        return proposal;

    // The computer's own address is always taken, even when computerAddresses leaves it out.
    std::set<uint32_t> used = {computer};
    for (const std::string& mine : computerAddresses) {
        uint32_t value = 0;
        if (DottedIPv4Value(mine, value))
            used.insert(value);
    }
    const std::string_view own = FieldText(camera.szIP);
    for (const DeviceRecord& other : cameras) {
        // The camera itself may keep the address it has.
        const bool itself = std::memcmp(other.byMac, camera.byMac, sizeof camera.byMac) == 0 &&
                            FieldText(other.szIP) == own;
        uint32_t value = 0;
        // Only a record that matches both the MAC and the address is skipped; every other readable
        // camera address counts as taken.
        if (!itself && DottedIPv4Value(FieldText(other.szIP), value))
            used.insert(value);
    }

    // On a loopback adapter, 127.x addresses are not treated as reserved.
    const bool loopback = (computer >> 24) == 127;
    const uint32_t network = computer & mask;
    const uint32_t hostBits = ~mask;
    // An address is usable when it is in the adapter's subnet, is neither the network nor the
    // broadcast address, is not reserved and is not taken.
    const auto usable = [&](uint32_t address) {
        const uint32_t host = address & hostBits;
        return (address & mask) == network && host != 0 && host != hostBits && !ReservedIPv4(address, loopback) &&
               used.count(address) == 0;
    };
    if (usable(usual)) {
        proposal.rule = OneKeySetRule::Usual;
        proposal.config.ip = DottedText(usual);
        return proposal;
    }
    // Upward from the usual address's place in the subnet; the loop visits
    // each host once, and stops much sooner unless the subnet is nearly full.
    uint32_t host = usual & hostBits;
    for (uint32_t tried = 0; tried < hostBits; ++tried) {
        host = (host + 1) & hostBits;
        if (usable(network | host)) {
            proposal.rule = OneKeySetRule::NextFree;
            proposal.config.ip = DottedText(network | host);
            return proposal;
        }
    }
    return proposal;
}

std::string_view OneKeySetRuleName(OneKeySetRule rule)
{
    switch (rule) {
    case OneKeySetRule::Usual: return "usual";
    case OneKeySetRule::NextFree: return "next-free";
    case OneKeySetRule::None: return "none";
    }
    // This is reached only for a value outside the enumerators.
    return "none";
}

bool ApplyOneKeySet(DeviceRecord& record, const NetConfig& config, std::string_view account,
                    std::string_view password)
{
    if (!IsDottedIPv4(config.ip))
        return false;
    // Writing into a copy leaves the record untouched when a later field does not fit after
    // earlier ones were stored.
    DeviceRecord changed = record;
    if (!PutField(changed.szAccount, account) || !PutField(changed.szPassword, password) ||
        !PutField(changed.szIP, config.ip) || !PutField(changed.szMask, config.mask) ||
        !PutField(changed.szGateway, config.gateway) || !PutField(changed.szDns1, config.dns1) ||
        !PutField(changed.szDns2, config.dns2))
        return false;
    record = changed;
    return true;
}
