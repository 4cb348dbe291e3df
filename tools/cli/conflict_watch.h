// SPDX-License-Identifier: GPL-3.0-or-later
// The conflicts a watch of the LAN reports: one MAC at two addresses, one
// address with two MACs, a camera at this computer's address; each as it
// starts and as it clears, worked out from the camera table after a refresh.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "camera_watch.h"

class ConflictWatch {
public:
    explicit ConflictWatch(std::vector<std::string> computerAddresses)
        : m_computer(std::move(computerAddresses))
    {
    }

    // A search reply, merged into the table.
    void OnReply(const DeviceRecord& reply);
    // Conflict events for what started since the last call, then
    // conflict-cleared events for what ended, each for the camera that takes
    // part and naming the other party. Only rows that answered since the last
    // refresh count: a camera that moved is in the table at its old address
    // until that ages out, which is no conflict.
    std::vector<WatchEvent> OnRefresh(const std::vector<DeviceRecord>& table);

private:
    std::vector<std::string> m_computer;
    std::set<std::string> m_answered;  // camera keys heard since the last refresh
    // Camera and conflict reported, by a key of both.
    std::map<std::string, std::pair<DeviceRecord, CameraConflict>> m_reported;
};
