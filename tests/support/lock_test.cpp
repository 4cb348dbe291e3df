// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/base_lock.h"

namespace {

// Two Locks need two Unlocks: after the first, the other thread must still be shut out.
TEST(BaseCS, IsRecursiveAndExcludesOtherThreadsUntilFullyUnlocked)
{
    CBaseCS cs;
    IBaseLock& lock = cs;
    lock.Lock();
    lock.Lock();  // the holder may lock again

    std::atomic<bool> entered{false};
    std::thread other([&] {
        lock.Lock();
        entered = true;
        lock.Unlock();
    });
    lock.Unlock();
    // Gives the other thread 50 ms to get in if the single Unlock had wrongly freed the lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(entered) << "one Unlock of two let the other thread in";
    lock.Unlock();
    other.join();
    EXPECT_TRUE(entered);
}

}  // namespace
