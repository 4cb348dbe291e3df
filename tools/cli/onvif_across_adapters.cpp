// SPDX-License-Identifier: GPL-3.0-or-later
#include "onvif_across_adapters.h"

using onvif::WsdEvent;

// A Left event goes to Forget; any other event stores this adapter's copy. The first copy makes
// its adapter the owner and reports Found, a later copy from the owner reports Changed, and copies
// from other adapters are kept without a change.
std::optional<OnvifChange> OnvifAcrossAdapters::On(WsdEvent event, const onvif::OnvifCamera& camera,
                                                   const std::string& adapterIp)
{
    if (event == WsdEvent::Left)
        return Forget(camera.endpoint, adapterIp);
    Known& known = m_known[camera.endpoint];
    const bool fresh = known.copies.empty();
    known.copies[adapterIp] = camera;
    if (fresh) {
        known.owner = adapterIp;
        return OnvifChange{WsdEvent::Found, camera};
    }
    if (known.owner == adapterIp)
        return OnvifChange{WsdEvent::Changed, camera};
    return std::nullopt;
}

std::vector<OnvifChange> OnvifAcrossAdapters::Gone(const std::string& adapterIp)
{
    // The endpoints are gathered first because Forget can erase from m_known, which would break an
    // iteration over it.
    std::vector<std::string> endpoints;
    for (const auto& [endpoint, known] : m_known) {
        if (known.copies.count(adapterIp) != 0)
            endpoints.push_back(endpoint);
    }
    std::vector<OnvifChange> changes;
    for (const std::string& endpoint : endpoints) {
        if (auto change = Forget(endpoint, adapterIp))
            changes.push_back(std::move(*change));
    }
    return changes;
}

std::optional<OnvifChange> OnvifAcrossAdapters::Forget(const std::string& endpoint, const std::string& adapterIp)
{
    const auto found = m_known.find(endpoint);
    if (found == m_known.end())
        return std::nullopt;
    Known& known = found->second;
    const auto copy = known.copies.find(adapterIp);
    if (copy == known.copies.end())
        return std::nullopt;
    const onvif::OnvifCamera last = copy->second;
    known.copies.erase(copy);
    // Left is reported only when the last adapter's copy goes.
    if (known.copies.empty()) {
        m_known.erase(found);
        return OnvifChange{WsdEvent::Left, last};
    }
    if (known.owner != adapterIp)
        return std::nullopt;
    // Another adapter still hears it: its copy is the camera now.
    known.owner = known.copies.begin()->first;
    return OnvifChange{WsdEvent::Changed, known.copies.begin()->second};
}
