// SPDX-License-Identifier: GPL-3.0-or-later
#include "camera_watch.h"

#include <unordered_set>

#include "app/camera_table.h"

namespace {

// The string is built with an explicit length, so all sizeof byMac bytes are kept, zero bytes
// included. The key is the raw bytes, not the printed MAC.
std::string MacKey(const DeviceRecord& record)
{
    return std::string(reinterpret_cast<const char*>(record.byMac), sizeof record.byMac);
}

}  // namespace

// Pushes in WatchedField's order, so a result always lists Name before Ip before Port before
// Version. Text fields are compared through FieldText.
std::vector<WatchedField> ChangedFields(const DeviceRecord& a, const DeviceRecord& b)
{
    std::vector<WatchedField> fields;
    if (FieldText(a.szName) != FieldText(b.szName))
        fields.push_back(WatchedField::Name);
    if (FieldText(a.szIP) != FieldText(b.szIP))
        fields.push_back(WatchedField::Ip);
    if (a.nHttpPort != b.nHttpPort)
        fields.push_back(WatchedField::Port);
    if (FieldText(a.szVersion) != FieldText(b.szVersion))
        fields.push_back(WatchedField::Version);
    return fields;
}

std::vector<WatchEvent> CameraWatch::OnReply(const DeviceRecord& reply)
{
    const std::string mac = MacKey(reply);
    const auto found = m_index.find(mac);
    // A new MAC is appended, and its index is its position in m_reported. Its event carries a
    // cleared record as before.
    if (found == m_index.end()) {
        m_index.emplace(mac, m_reported.size());
        m_reported.push_back(reply);
        return {{WatchEventKind::Appeared, reply, ClearedRecord(), {}, {}}};
    }
    DeviceRecord& reported = m_reported[found->second];
    // Another address of this MAC: it counts once the reported one ages out.
    if (CameraKey(reported) != CameraKey(reply))
        return {};
    std::vector<WatchEvent> events;
    std::vector<WatchedField> fields = ChangedFields(reported, reply);
    if (!fields.empty())
        events.push_back({WatchEventKind::Changed, reply, reported, std::move(fields), {}});
    // Unwatched fields (mask, DHCP, ...) are kept current too, for the next event's record.
    reported = reply;
    return events;
}

std::vector<WatchEvent> CameraWatch::OnRefresh(const std::vector<DeviceRecord>& table)
{
    std::unordered_set<std::string> keys;
    keys.reserve(table.size());
    // MAC -> the address of it the table took in last.
    std::unordered_map<std::string, size_t> newestOfMac;
    newestOfMac.reserve(table.size());
    for (size_t i = 0; i < table.size(); ++i) {
        keys.insert(CameraKey(table[i]));
        // A later row overwrites an earlier one, so when the table holds two rows for a MAC, the
        // one taken in last wins.
        newestOfMac[MacKey(table[i])] = i;
    }

    std::vector<WatchEvent> events;
    std::vector<DeviceRecord> staying;
    staying.reserve(m_reported.size());
    for (const DeviceRecord& reported : m_reported) {
        if (keys.count(CameraKey(reported)) != 0) {
            staying.push_back(reported);
            continue;
        }
        const auto moved = newestOfMac.find(MacKey(reported));
        if (moved == newestOfMac.end()) {
            events.push_back({WatchEventKind::Left, reported, ClearedRecord(), {}, {}});
            continue;
        }
        const DeviceRecord& now = table[moved->second];
        std::vector<WatchedField> fields = ChangedFields(reported, now);
        if (!fields.empty())
            events.push_back({WatchEventKind::Changed, now, reported, std::move(fields), {}});
        staying.push_back(now);
    }
    const bool someLeft = staying.size() != m_reported.size();
    m_reported = std::move(staying);
    // A move keeps its slot and its MAC, so positions shift only when a camera left. Only then
    // must the index be rebuilt.
    if (someLeft) {
        m_index.clear();
        for (size_t i = 0; i < m_reported.size(); ++i)
            m_index.emplace(MacKey(m_reported[i]), i);
    }
    return events;
}
