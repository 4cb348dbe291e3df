// SPDX-License-Identifier: GPL-3.0-or-later
// What the discovery worker needs of the engine: a search and a set request.
// The engine implements it; tests give the worker a recording stand-in.
#pragma once

#include "discovery/device_record.h"

class IDiscoverySender {
public:
    virtual ~IDiscoverySender() = default;
    // 0 on success, 1 when the socket could not be created or bound, 2 when sending failed.
    virtual int Search() = 0;
    // 1 when the whole datagram went out, 0 on a socket error.
    virtual int SendSet(const DeviceRecord& record) = 0;
};
