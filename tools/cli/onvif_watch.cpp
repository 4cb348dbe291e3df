// SPDX-License-Identifier: GPL-3.0-or-later
#include "onvif_watch.h"

#include "app/onvif_pairing.h"

namespace {

// Compares the three fields that a watch reports, in the order Name, Ip, Port; an empty result
// means the camera's answer brought nothing worth reporting.
std::vector<WatchedField> ChangedOnvifFields(const onvif::OnvifCamera& a, const onvif::OnvifCamera& b)
{
    std::vector<WatchedField> fields;
    if (a.name != b.name)
        fields.push_back(WatchedField::Name);
    if (a.ip != b.ip)
        fields.push_back(WatchedField::Ip);
    if (a.port != b.port)
        fields.push_back(WatchedField::Port);
    return fields;
}

}  // namespace

std::optional<OnvifWatchEvent> OnvifWatch::OnEvent(onvif::WsdEvent event, const onvif::OnvifCamera& camera,
                                                   const std::vector<DeviceRecord>& natives)
{
    // Until the native list's first refresh nothing is reported: each endpoint keeps one waiting
    // entry at its latest state, and a Left simply drops it, so a camera that came and went before
    // the refresh never appears.
    if (!m_settled) {
        std::erase_if(m_waiting, [&camera](const onvif::OnvifCamera& c) { return c.endpoint == camera.endpoint; });
        if (event != onvif::WsdEvent::Left)
            m_waiting.push_back(camera);
        return std::nullopt;
    }
    // Looked up before the pairing test, so a camera that was reported on its own keeps being
    // followed through Changed and Left even if a native camera later matches it.
    const auto reported = m_reported.find(camera.endpoint);
    if (event == onvif::WsdEvent::Left) {
        // Forgetting the pairing lets the camera be paired afresh, or reported on its own, when it
        // comes back.
        m_paired.erase(camera.endpoint);
        if (reported == m_reported.end())
            return std::nullopt;
        // A Left carries the camera as last reported, because a leaving answer may not carry all
        // of its fields.
        OnvifWatchEvent left{WatchEventKind::Left, reported->second, {}, {}};
        m_reported.erase(reported);
        return left;
    }
    if (reported != m_reported.end()) {
        std::vector<WatchedField> fields = ChangedOnvifFields(reported->second, camera);
        // The old state is copied before the stored entry is overwritten, so that the event can
        // show before and after.
        const onvif::OnvifCamera before = reported->second;
        reported->second = camera;
        if (fields.empty())
            return std::nullopt;
        return OnvifWatchEvent{WatchEventKind::Changed, camera, before, std::move(fields)};
    }
    // The native camera's events speak for it, its moves included.
    if (m_paired.count(camera.endpoint) != 0 || PairedNativeCamera(natives, camera) >= 0) {
        m_paired.insert(camera.endpoint);
        return std::nullopt;
    }
    m_reported.emplace(camera.endpoint, camera);
    return OnvifWatchEvent{WatchEventKind::Appeared, camera, {}, {}};
}

// Only the first call does anything; later refreshes return no events because the watch has
// settled.
std::vector<OnvifWatchEvent> OnvifWatch::OnRefresh(const std::vector<DeviceRecord>& natives)
{
    std::vector<OnvifWatchEvent> events;
    if (m_settled)
        return events;
    // Set before the replay, so that each waiting camera takes OnEvent's settled path and is
    // either paired or reported as Appeared, in the order it was found.
    m_settled = true;
    for (const onvif::OnvifCamera& camera : m_waiting) {
        if (std::optional<OnvifWatchEvent> event = OnEvent(onvif::WsdEvent::Found, camera, natives))
            events.push_back(std::move(*event));
    }
    m_waiting.clear();
    return events;
}
