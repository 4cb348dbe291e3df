// SPDX-License-Identifier: GPL-3.0-or-later
// Where the DHCP cameras of a batch answer now: discovery runs on its own
// threads while the batch runs, and its replies are merged into a camera table
// on the batch's thread, so a camera that comes back from its restart under
// another address can still be reached.
#pragma once

#include <optional>
#include <ostream>
#include <set>
#include <string>

#include "app/camera_table.h"
#include "app/memory_camera_list.h"
#include "discover_command.h"
#include "discovery/find_h264_cam.h"
#include "discovery/update_thread.h"
#include "discovery_collector.h"
#include "support/clock.h"

struct CameraPlace {
    std::string host;
    int port = 0;
};

class CameraFollower {
public:
    // bindIp: the local address to search from (empty: none could be found).
    // Warnings go to err, each at most once.
    CameraFollower(std::string bindIp, IClock& workerClock, std::ostream& err);
    ~CameraFollower();
    CameraFollower(const CameraFollower&) = delete;
    CameraFollower& operator=(const CameraFollower&) = delete;

    // False after saying why on err; the batch then runs without following.
    bool Start();
    // Merges what discovery reported since the last call; never waits. A
    // socket that cannot be opened is reported once and ends the following.
    void Update();
    // Where the camera with this MAC, last known at oldHost, answers now:
    // only once it no longer answers at oldHost and answers at one other
    // address alone. Never for a MAC that more than one device answers with,
    // as those cannot be told apart.
    std::optional<CameraPlace> Find(const std::string& mac, const std::string& oldHost);
    // Stops discovery in its safe order; nothing happens when it does not run.
    void Stop();
    bool Running() const { return m_bRunning; }

private:
    void GiveUp(const std::string& why);
    // Notes every MAC that answered from two addresses in each of the last
    // two refresh periods: a camera that moved did so only in one.
    void NoteSharedMacs();
    void MarkShared(const std::string& mac, const std::set<std::string>& addresses);

    const std::string m_bindIp;
    std::ostream& m_err;
    // Declared before the threads that post to it, so it outlives them.
    DiscoveryCollector m_collector;
    MemoryCameraList m_rows;
    NoWindow m_window;
    CCameraTable m_table;
    CFindH264Cam m_engine;
    CUpdateThread m_worker;
    bool m_bRunning = false;
    bool m_bSendWarned = false;
    std::set<std::string> m_sharedMacs;  // MAC texts, never followed
    std::set<std::string> m_twoAddressesLastPeriod;
};
