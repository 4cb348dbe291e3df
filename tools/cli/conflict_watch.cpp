// SPDX-License-Identifier: GPL-3.0-or-later
#include "conflict_watch.h"

#include "app/camera_table.h"

void ConflictWatch::OnReply(const DeviceRecord& reply)
{
    // Only the key is kept, not the record. The refresh looks up the record itself in the table it
    // is handed.
    m_answered.insert(CameraKey(reply));
}

// Counts only rows whose camera key replied since the previous refresh. The answered set is then
// cleared, so each refresh sees only fresh replies. Each conflict gets a key made of the camera
// key, the kind name, and the other party's MAC and IP, joined by newlines. A key not yet in
// m_reported yields a Conflict event. A reported key missing now yields ConflictCleared, carrying
// the record and conflict stored when it was first reported.
std::vector<WatchEvent> ConflictWatch::OnRefresh(const std::vector<DeviceRecord>& all)
{
    std::vector<DeviceRecord> table;
    for (const DeviceRecord& row : all) {
        if (m_answered.count(CameraKey(row)) != 0)
            table.push_back(row);
    }
    m_answered.clear();
    // found is read in step with table: found[i] holds the conflicts of table[i].
    const std::vector<std::vector<CameraConflict>> found = FindCameraConflicts(table, m_computer);
    std::map<std::string, std::pair<DeviceRecord, CameraConflict>> now;
    std::vector<WatchEvent> events;
    for (size_t i = 0; i < table.size(); ++i) {
        for (const CameraConflict& conflict : found[i]) {
            const std::string key = CameraKey(table[i]) + '\n' + std::string(ConflictKindName(conflict.kind)) + '\n' +
                                    conflict.mac + '\n' + conflict.ip;
            if (m_reported.count(key) == 0)
                events.push_back({WatchEventKind::Conflict, table[i], ClearedRecord(), {}, conflict});
            now.emplace(key, std::make_pair(table[i], conflict));
        }
    }
    for (const auto& [key, reported] : m_reported) {
        if (now.count(key) == 0)
            events.push_back({WatchEventKind::ConflictCleared, reported.first, ClearedRecord(), {}, reported.second});
    }
    // Cleared keys drop out here, so a conflict that comes back later is reported again as new.
    m_reported = std::move(now);
    return events;
}
