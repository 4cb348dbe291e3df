// SPDX-License-Identifier: GPL-3.0-or-later
// Datagrams waiting for their send time. Jittered replies wait here instead of
// in a sleeping thread, so one camera's delay never holds up another's reply.
#pragma once

#include <netinet/in.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace camsim {

using SteadyTime = std::chrono::steady_clock::time_point;

struct PendingDatagram {
    SteadyTime due;
    uint64_t order;  // keeps datagrams due at the same time in the order they were added
    sockaddr_in to;
    std::vector<uint8_t> bytes;
    bool junk;
    in_addr from;  // the source address to send from; 0: whatever the route picks
};

class SendSchedule {
public:
    // pace: least time between two sends; zero sends whatever is due at once.
    explicit SendSchedule(std::chrono::microseconds pace) : m_pace(pace) {}

    void Add(SteadyTime due, const sockaddr_in& to, std::vector<uint8_t> bytes, bool junk, in_addr from = {});

    // Datagrams that may go now, earliest first, at most max (and at most one
    // when paced).
    std::vector<PendingDatagram> TakeReady(SteadyTime now, size_t max);

    // A datagram taken but not sent because the socket was full goes back to
    // the front; it keeps its place among the others.
    void PutBack(PendingDatagram datagram);

    bool Empty() const { return m_heap.empty(); }
    size_t Size() const { return m_heap.size(); }

    // When TakeReady will next have something; only meaningful when not Empty().
    SteadyTime NextSendTime() const;

private:
    std::chrono::microseconds m_pace;
    SteadyTime m_nextAllowed{};
    uint64_t m_order = 0;
    std::vector<PendingDatagram> m_heap;
};

}  // namespace camsim
