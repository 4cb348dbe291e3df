// SPDX-License-Identifier: GPL-3.0-or-later
// What the discovery worker needs of the engine: a search and a set request.
// The engine implements it; tests give the worker a recording stand-in.
#pragma once

#include <string>

#include "discovery/device_record.h"

// Where a set request goes and whose answer to it counts.
struct SetTarget {
    // The camera's address when the request leaves (not the new one it
    // carries): cameras answer from there. Empty: unknown, any address counts.
    std::string currentIp;
    // To currentIp alone instead of the broadcast address: only the camera at
    // that address hears it, not another device with the same MAC.
    bool unicast = false;
};

class IDiscoverySender {
public:
    virtual ~IDiscoverySender() = default;
    // 0 on success, 1 when the socket could not be created or bound, 2 when sending failed.
    virtual int Search() = 0;
    // 1 when the whole datagram went out, 0 on a socket error (or a unicast
    // target that is not an IPv4 address).
    virtual int SendSet(const DeviceRecord& record, const SetTarget& target) = 0;
};
