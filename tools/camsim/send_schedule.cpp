// SPDX-License-Identifier: GPL-3.0-or-later
#include "send_schedule.h"

#include <algorithm>

namespace camsim {

namespace {

// std::push_heap keeps the largest on top; the earliest must be there.
bool Later(const PendingDatagram& a, const PendingDatagram& b)
{
    // The comparator orders by due time and, for equal times, by the order of adding. This makes
    // the heap's front the earliest datagram.
    if (a.due != b.due)
        return a.due > b.due;
    return a.order > b.order;
}

}  // namespace

void SendSchedule::Add(SteadyTime due, const sockaddr_in& to, std::vector<uint8_t> bytes, bool junk, in_addr from)
{
    // The order counter only grows, so a datagram added later sorts after an earlier one with the
    // same due time.
    m_heap.push_back({due, m_order++, to, std::move(bytes), junk, from});
    std::push_heap(m_heap.begin(), m_heap.end(), Later);
}

void SendSchedule::PutBack(PendingDatagram datagram)
{
    // The datagram keeps its original order value, so it comes out before datagrams added after it
    // that are due at the same time.
    m_heap.push_back(std::move(datagram));
    std::push_heap(m_heap.begin(), m_heap.end(), Later);
}

std::vector<PendingDatagram> SendSchedule::TakeReady(SteadyTime now, size_t max)
{
    std::vector<PendingDatagram> ready;
    // When pacing is on, nothing goes before m_nextAllowed, and at most one datagram goes per
    // call.
    if (m_pace.count() > 0) {
        if (now < m_nextAllowed)
            return ready;
        max = std::min<size_t>(max, 1);
    }
    while (ready.size() < max && !m_heap.empty() && m_heap.front().due <= now) {
        std::pop_heap(m_heap.begin(), m_heap.end(), Later);
        ready.push_back(std::move(m_heap.back()));
        m_heap.pop_back();
    }
    // The pace window restarts only when something was taken. With a pace of 2 ms, a send at time
    // t allows the next one at t + 2 ms.
    if (!ready.empty() && m_pace.count() > 0)
        m_nextAllowed = now + m_pace;
    return ready;
}

SteadyTime SendSchedule::NextSendTime() const
{
    // Without pacing, m_nextAllowed stays at the clock's epoch, so the front's due time decides.
    return std::max(m_heap.front().due, m_nextAllowed);
}

}  // namespace camsim
