// SPDX-License-Identifier: GPL-3.0-or-later
// Replies waiting for their send time: order, pacing, and a full socket.
#include <gtest/gtest.h>

#include "send_schedule.h"

namespace camsim {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// An hour past the clock's epoch, so T0 minus a millisecond is still a valid time point.
const SteadyTime T0 = SteadyTime() + std::chrono::hours(1);

// A one-byte payload that serves as the datagram's identity.
std::vector<uint8_t> Tag(uint8_t tag)
{
    return {tag};
}

// The first byte of each taken datagram, in the order TakeReady returned them; at() throws on an
// empty payload.
std::vector<uint8_t> Tags(const std::vector<PendingDatagram>& taken)
{
    std::vector<uint8_t> tags;
    for (const PendingDatagram& d : taken)
        tags.push_back(d.bytes.at(0));
    return tags;
}

// Added as 1, 2, 3, 4 with due times 5, 0, 5, 0 ms. Due ones leave earliest first, and ties leave
// in insertion order: 2 and 4, then 1 and 3. The count limit takes one at a time, and the junk
// flag travels with its datagram.
TEST(CamsimSchedule, ReleasesByDueTimeThenInTheOrderAdded)
{
    SendSchedule schedule(microseconds(0));
    const sockaddr_in to{};
    schedule.Add(T0 + milliseconds(5), to, Tag(1), false);
    schedule.Add(T0, to, Tag(2), false);
    schedule.Add(T0 + milliseconds(5), to, Tag(3), true);
    schedule.Add(T0, to, Tag(4), false);

    EXPECT_EQ(schedule.NextSendTime(), T0);
    EXPECT_EQ(Tags(schedule.TakeReady(T0 - milliseconds(1), 10)), std::vector<uint8_t>{});
    EXPECT_EQ(Tags(schedule.TakeReady(T0, 10)), (std::vector<uint8_t>{2, 4}));
    EXPECT_EQ(schedule.NextSendTime(), T0 + milliseconds(5));
    EXPECT_EQ(Tags(schedule.TakeReady(T0 + milliseconds(9), 1)), std::vector<uint8_t>{1});
    const std::vector<PendingDatagram> last = schedule.TakeReady(T0 + milliseconds(9), 10);
    ASSERT_EQ(Tags(last), std::vector<uint8_t>{3});
    EXPECT_TRUE(last[0].junk);
    EXPECT_TRUE(schedule.Empty());
}

TEST(CamsimSchedule, PacedSendsOneAtATime)
{
    // A 100 µs pace: each send pushes the next send time back by that much from the last send.
    SendSchedule schedule(microseconds(100));
    const sockaddr_in to{};
    for (uint8_t tag = 1; tag <= 3; ++tag)
        schedule.Add(T0, to, Tag(tag), false);

    EXPECT_EQ(Tags(schedule.TakeReady(T0, 64)), std::vector<uint8_t>{1});
    EXPECT_EQ(schedule.NextSendTime(), T0 + microseconds(100));
    EXPECT_TRUE(schedule.TakeReady(T0 + microseconds(99), 64).empty());
    EXPECT_EQ(Tags(schedule.TakeReady(T0 + microseconds(100), 64)), std::vector<uint8_t>{2});
    EXPECT_EQ(Tags(schedule.TakeReady(T0 + microseconds(250), 64)), std::vector<uint8_t>{3});
}

TEST(CamsimSchedule, PutBackKeepsThePlace)
{
    SendSchedule schedule(microseconds(0));
    const sockaddr_in to{};
    for (uint8_t tag = 1; tag <= 4; ++tag)
        schedule.Add(T0, to, Tag(tag), false);

    std::vector<PendingDatagram> taken = schedule.TakeReady(T0, 3);
    ASSERT_EQ(Tags(taken), (std::vector<uint8_t>{1, 2, 3}));
    // Put back as 3 and then 2, yet they leave as 2, 3, ahead of 4. A returned datagram regains
    // its place instead of joining the end.
    schedule.PutBack(std::move(taken[2]));
    schedule.PutBack(std::move(taken[1]));
    EXPECT_EQ(Tags(schedule.TakeReady(T0, 10)), (std::vector<uint8_t>{2, 3, 4}));
}

}  // namespace
}  // namespace camsim
