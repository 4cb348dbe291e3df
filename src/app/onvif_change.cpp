// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/onvif_change.h"

#include <algorithm>

#include "app/onvif_rows.h"
#include "app/setting_checks.h"

// Plans an ONVIF network change, sends it, and checks the result. PlanOnvifChange compares the
// record as read with the edited one and fills only the optional calls whose values differ.
// ApplyOnvifChange sends those calls in a fixed order and reboots the camera when a call asks for
// it. OnvifAnswersAt and OnvifChangeConfirmed compare later discovery results and read-back
// settings with the proposal, and MaskPrefix turns dotted masks into the prefix length ONVIF
// takes.
int MaskPrefix(std::string_view mask)
{
    uint32_t value = 0;
    if (!DottedIPv4Value(mask, value))
        return -1;
    int prefix = 0;
    while (prefix < 32 && (value & (uint32_t{1} << (31 - prefix))) != 0)
        ++prefix;
    const uint32_t expected = prefix == 0 ? 0 : ~uint32_t{0} << (32 - prefix);
    return value == expected ? prefix : -1;
}

bool PlanOnvifChange(const DeviceRecord& current, const DeviceRecord& proposed, const std::string& token,
                     OnvifChangePlan* plan)
{
    *plan = {};
    // Only byDhcp == 1 counts as DHCP; any other value is a fixed address.
    const bool dhcp = proposed.byDhcp == 1;
    const bool modeChanged = dhcp != (current.byDhcp == 1);
    if (dhcp) {
        // Switching to DHCP sends the mode with an empty address and prefix 24, while staying on
        // DHCP sends no interface call.
        if (modeChanged)
            plan->interface = onvif::InterfaceChange{token, true, {}, 24};
    } else if (modeChanged || FieldText(current.szIP) != FieldText(proposed.szIP) ||
               FieldText(current.szMask) != FieldText(proposed.szMask)) {
        const int prefix = MaskPrefix(FieldText(proposed.szMask));
        // A mask that is not contiguous refuses the whole plan, and the plan stays empty because
        // nothing has been filled yet.
        if (prefix < 0)
            return false;
        plan->interface = onvif::InterfaceChange{token, false, std::string(FieldText(proposed.szIP)), prefix};
    }
    // Under DHCP the server gives gateway and DNS; what the page shows is not sent.
    if (!dhcp && FieldText(current.szGateway) != FieldText(proposed.szGateway) &&
        !FieldText(proposed.szGateway).empty())
        plan->gateway = std::string(FieldText(proposed.szGateway));
    // A change in either DNS field sends both non-empty servers, so clearing both sends an empty
    // list; a cleared gateway, by contrast, is never sent.
    if (!dhcp && (FieldText(current.szDns1) != FieldText(proposed.szDns1) ||
                  FieldText(current.szDns2) != FieldText(proposed.szDns2))) {
        std::vector<std::string> servers;
        for (const std::string_view server : {FieldText(proposed.szDns1), FieldText(proposed.szDns2)}) {
            if (!server.empty())
                servers.emplace_back(server);
        }
        plan->dns = std::move(servers);
    }
    // The port is compared and sent in both modes.
    if (current.nHttpPort != proposed.nHttpPort)
        plan->httpPort = proposed.nHttpPort;
    return true;
}

onvif::OnvifResult ApplyOnvifChange(onvif::DeviceClient& client, const OnvifChangePlan& plan, bool* rebooted)
{
    *rebooted = false;
    // A failing call returns before the reboot step, so calls already accepted are not followed by
    // a restart.
    bool rebootNeeded = false;
    onvif::OnvifResult result;
    if (plan.interface) {
        bool needed = false;
        result = client.SetNetworkInterfaces(*plan.interface, &needed);
        if (!result.Ok())
            return result;
        rebootNeeded = rebootNeeded || needed;
    }
    if (plan.gateway) {
        result = client.SetNetworkDefaultGateway(*plan.gateway);
        if (!result.Ok())
            return result;
    }
    if (plan.dns) {
        result = client.SetDns(*plan.dns);
        if (!result.Ok())
            return result;
    }
    if (plan.httpPort) {
        bool needed = false;
        result = client.SetHttpPort(*plan.httpPort, &needed);
        if (!result.Ok())
            return result;
        rebootNeeded = rebootNeeded || needed;
    }
    // One reboot covers both calls that can ask for it.
    if (rebootNeeded) {
        result = client.SystemReboot();
        if (!result.Ok())
            return result;
        *rebooted = true;
    }
    return result;
}

bool OnvifAnswersAt(const DeviceRecord& proposed, std::string_view discoveredIp)
{
    // An empty discovered address never matches; under DHCP any address does, because the new one
    // is not known in advance.
    return !discoveredIp.empty() && (proposed.byDhcp == 1 || FieldText(proposed.szIP) == discoveredIp);
}

bool OnvifChangeConfirmed(const DeviceRecord& proposed, const onvif::NetworkSettings& readBack)
{
    // The read-back settings go through the same conversion as a listed row, so address and mask
    // are compared as record texts.
    const DeviceRecord read = WithOnvifSettings(ClearedRecord(), readBack);
    if ((read.byDhcp == 1) != (proposed.byDhcp == 1))
        return false;
    if (proposed.byDhcp != 1) {
        // Masks are compared by prefix, so a read-back mask that cannot be read fails the check.
        if (FieldText(read.szIP) != FieldText(proposed.szIP) || MaskPrefix(FieldText(read.szMask)) < 0 ||
            MaskPrefix(FieldText(read.szMask)) != MaskPrefix(FieldText(proposed.szMask)))
            return false;
        const std::string_view gateway = FieldText(proposed.szGateway);
        // Any listed gateway may match; an empty proposed gateway is not checked.
        if (!gateway.empty() &&
            std::find(readBack.gateways.begin(), readBack.gateways.end(), gateway) == readBack.gateways.end())
            return false;
    }
    // The port check applies in both modes.
    return readBack.httpPort == 0 || readBack.httpPort == proposed.nHttpPort;
}
