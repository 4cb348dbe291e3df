// SPDX-License-Identifier: GPL-3.0-or-later
// The cameras set requests went to, so that only their answers count: any
// host on the LAN can send a set reply.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <mutex>
#include <vector>

#include "discovery/device_record.h"
#include "discovery/discovery_sender.h"

class SetReplyFilter {
public:
    // Remembers a request before it leaves, so that no answer comes too
    // early. False (nothing remembered) when the target's address is not IPv4.
    bool Remember(const DeviceRecord& record, const SetTarget& target);
    // Whether a set reply with this device block, from this sender, answers
    // one of the requests remembered: its MAC where the reply carries one,
    // and, when the target named it, the address the camera had or the one
    // the request gives it.
    bool FromTarget(const DeviceRecord& block, const sockaddr_in& from);

private:
    struct SentSet {
        uint8_t mac[6];
        bool anyAddress;
        in_addr address;     // where the camera was
        in_addr newAddress;  // where the request moves it: some cameras answer from there; 0 when none
    };
    std::mutex m_lock;
    std::vector<SentSet> m_sent;  // newest last; a few are kept, so an answer to an earlier request still counts
};
