// SPDX-License-Identifier: GPL-3.0-or-later
// What a watch of the LAN reports: a camera (known by its MAC) appeared,
// changed its address, port, name or version, or left, worked out from the
// search replies and the camera table's state after each refresh.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "app/camera_conflicts.h"
#include "discovery/device_record.h"

enum class WatchEventKind { Appeared, Changed, Left, Conflict, ConflictCleared };

// The fields whose change is an event, in the order the listing prints them.
enum class WatchedField { Name, Ip, Port, Version };

struct WatchEvent {
    WatchEventKind kind;
    // As it is now; for Left, as last reported.
    DeviceRecord camera;
    // Changed only: as last reported, and the fields that differ from it.
    DeviceRecord before;
    std::vector<WatchedField> fields;
    // Conflict and ConflictCleared only: the conflict, naming the other party.
    CameraConflict conflict{};
};

// Remembers what it reported per MAC. The table keys a camera by MAC and
// address, so a camera that moved is there twice until its old address ages
// out; the watch keeps to the address it reported while that one stays in the
// table, which makes a move one change (when the old address leaves the
// table) and keeps two devices that share a MAC from being reported back and
// forth with every search.
class CameraWatch {
public:
    // A search reply, just merged into the table: a camera not seen before
    // appears; one at the reported address may have changed.
    std::vector<WatchEvent> OnReply(const DeviceRecord& reply);
    // The table right after a refresh: cameras whose reported address aged
    // out either changed to another address the table still holds for their
    // MAC, or left.
    std::vector<WatchEvent> OnRefresh(const std::vector<DeviceRecord>& table);

    // Cameras reported and not left.
    size_t Count() const { return m_reported.size(); }

private:
    // In the order they appeared, so events of one refresh come in that order.
    std::vector<DeviceRecord> m_reported;
    // MAC bytes -> index in m_reported.
    std::unordered_map<std::string, size_t> m_index;
};

// The watched fields in which a and b differ.
std::vector<WatchedField> ChangedFields(const DeviceRecord& a, const DeviceRecord& b);
