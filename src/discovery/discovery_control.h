// SPDX-License-Identifier: GPL-3.0-or-later
// Starting and stopping discovery in the one order that is safe: the receive
// thread before the worker on the way up; the worker, then the socket, then the
// receive thread on the way down.
#pragma once

#include <string>

#include "discovery/discovery_owner.h"
#include "discovery/find_h264_cam.h"
#include "discovery/update_thread.h"

enum class DiscoveryStartResult {
    Started,
    ListenFailed,  // the receive thread did not start
    WorkerFailed,  // the worker did not start
};

// The engine reports to owner through OnDiscoveryNotify, the worker directly.
DiscoveryStartResult StartDiscovery(CFindH264Cam& engine, CUpdateThread& worker, const std::string& bindIp,
                                    IDiscoveryOwner* owner);

void StopDiscovery(CFindH264Cam& engine, CUpdateThread& worker);
