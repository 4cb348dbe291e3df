// SPDX-License-Identifier: GPL-3.0-or-later
// Threads that cannot start are reported as failures the owner can show, and
// leave the engine and the worker ready for another start.
#include <gtest/gtest.h>

#include "common/failing_thread_starts.h"
#include "discovery/discovery_control.h"
#include "discovery/discovery_messages.h"

namespace {

class NoOwner final : public IDiscoveryOwner {
public:
    void PostOwnerMessage(uint32_t, uintptr_t) override {}
    void PostSearchReply(std::unique_ptr<DeviceRecord>) override {}
    void PostSetResult(int32_t) override {}
};

TEST(ThreadStart, AReceiveThreadThatCannotStartIsAFailure)
{
    CFindH264Cam engine;
    NoOwner owner;
    {
        FailingThreadStarts noThreads;
        EXPECT_EQ(engine.OpenListenThread(&OnDiscoveryNotify, &owner), 0);
    }
    EXPECT_EQ(engine.OpenListenThread(&OnDiscoveryNotify, &owner), 1) << "a failed start must not block the next";
    engine.CloseListenThread();
}

TEST(ThreadStart, AWorkerThatCannotStartIsAFailure)
{
    CUpdateThread worker;
    NoOwner owner;
    CFindH264Cam engine;
    {
        FailingThreadStarts noThreads;
        EXPECT_FALSE(worker.Start(&owner, &engine));
    }
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_FALSE(worker.PostThreadMessage(WM_SEARCH_NOW));
    worker.StopWorker();  // returns at once: nothing runs
}

TEST(ThreadStart, StartDiscoveryReportsTheReceiveThreadAndStopsCleanly)
{
    CFindH264Cam engine;
    CUpdateThread worker;
    NoOwner owner;
    {
        FailingThreadStarts noThreads;
        EXPECT_EQ(StartDiscovery(engine, worker, "127.0.0.1", &owner), DiscoveryStartResult::ListenFailed);
    }
    StopDiscovery(engine, worker);
    EXPECT_FALSE(worker.IsRunning());
}

}  // namespace
