// SPDX-License-Identifier: GPL-3.0-or-later
// The delayed-call timer on a scripted clock: when it ticks, how it stops and
// pauses, and that the wrap of the 32-bit millisecond count changes nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "common/manual_clock.h"
#include "support/delay_func.h"

namespace {

// Records the clock at every call; returns nonzero from call stopAt on.
struct Recorder {
    explicit Recorder(IClock& clock, int stopAt = 0) : clock(clock), stopAt(stopAt) {}

    static int32_t Tick(void* user)
    {
        auto* self = static_cast<Recorder*>(user);
        std::lock_guard lock(self->lock);
        self->calls.push_back(self->clock.TickCount());
        return self->stopAt != 0 && static_cast<int>(self->calls.size()) >= self->stopAt ? 1 : 0;
    }

    std::vector<uint32_t> Calls()
    {
        std::lock_guard lock(this->lock);
        return calls;
    }

    IClock& clock;
    const int stopAt;
    std::mutex lock;
    std::vector<uint32_t> calls;
};

void Attach(CDelayFunc& timer, Recorder& recorder)
{
    timer.m_pfnCallback = &Recorder::Tick;
    timer.m_pUser = &recorder;
}

// Waits up to two real seconds for the recorder to hold n calls.
bool WaitForCalls(Recorder& recorder, size_t n)
{
    for (int i = 0; i < 2000 && recorder.Calls().size() < n; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return recorder.Calls().size() >= n;
}

TEST(DelayFuncTest, NoCallBeforeStartTimer)
{
    ManualClock clock;
    clock.Release();  // time runs as fast as anyone sleeps: a ticking thread would call at once
    Recorder recorder(clock);
    CDelayFunc timer(clock);
    Attach(timer, recorder);
    ASSERT_EQ(timer.InitTimer(), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(recorder.Calls().empty());
    // The same thread does call once started, so the silence above means something.
    timer.StartTimer();
    EXPECT_TRUE(WaitForCalls(recorder, 1));
    timer.ReleaseTimer();
}

struct StartCase {
    const char* name;
    uint32_t start;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const StartCase& c, std::ostream* os)
{
    *os << c.name;
}

class DelayFuncTickTest : public testing::TestWithParam<StartCase> {};

// Also across the wrap of the 32-bit count: neither stopped nor sped up.
TEST_P(DelayFuncTickTest, TicksOneAndTwoSecondsAfterStart)
{
    const uint32_t start = GetParam().start;
    ManualClock clock(start);
    Recorder recorder(clock);
    CDelayFunc timer(clock);
    Attach(timer, recorder);
    ASSERT_EQ(timer.InitTimer(), 1);
    timer.StartTimer();
    ASSERT_TRUE(clock.AdvanceTo(2500));
    EXPECT_EQ(recorder.Calls(), (std::vector<uint32_t>{start + 1000, start + 2000}));
    clock.Release();
    timer.ReleaseTimer();
}

INSTANTIATE_TEST_SUITE_P(Cases, DelayFuncTickTest,
                         testing::Values(StartCase{"FromZero", 0}, StartCase{"AcrossWrap", 0xFFFFFFFFu - 1500}),
                         [](const testing::TestParamInfo<StartCase>& info) { return info.param.name; });

TEST(DelayFuncTest, NullUserPointerLetsSecondsPassWithoutCalls)
{
    ManualClock clock;
    Recorder recorder(clock);
    CDelayFunc timer(clock);
    timer.m_pfnCallback = &Recorder::Tick;
    ASSERT_EQ(timer.InitTimer(), 1);
    timer.StartTimer();
    ASSERT_TRUE(clock.AdvanceTo(3500));
    EXPECT_TRUE(recorder.Calls().empty());
    clock.Release();
    timer.ReleaseTimer();
}

TEST(DelayFuncTest, NonzeroReturnEndsTheThreadAfterExactlyThatCall)
{
    ManualClock clock;
    Recorder recorder(clock, 3);
    CDelayFunc timer(clock);
    Attach(timer, recorder);
    ASSERT_EQ(timer.InitTimer(), 1);
    timer.StartTimer();
    ASSERT_TRUE(clock.AdvanceTo(2999));
    EXPECT_EQ(recorder.Calls().size(), 2u);
    // From here time runs as fast as the thread sleeps: the third call ends it,
    // and a thread still running would go on calling within milliseconds.
    clock.Release();
    ASSERT_TRUE(WaitForCalls(recorder, 3));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    timer.ReleaseTimer();
    EXPECT_EQ(recorder.Calls().size(), 3u);
    timer.ReleaseTimer();  // a second release finds nothing to do
}

TEST(DelayFuncTest, PauseStopsTheTicksAndReleaseStillEndsThePausedThread)
{
    ManualClock clock;
    Recorder recorder(clock);
    CDelayFunc timer(clock);
    Attach(timer, recorder);
    ASSERT_EQ(timer.InitTimer(), 1);
    timer.StartTimer();
    ASSERT_TRUE(clock.AdvanceTo(1500));
    ASSERT_EQ(recorder.Calls().size(), 1u);
    timer.PauseTimer();
    // Were the thread still ticking, the released clock would reach the next
    // second within a few hundred of its 5 ms sleeps.
    clock.Release();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(recorder.Calls().size(), 1u);
    timer.ReleaseTimer();
    EXPECT_EQ(recorder.Calls().size(), 1u);
}

// The smart upgrade page creates and releases the thread for every upgrade.
TEST(DelayFuncTest, InitAgainAfterReleaseTicksAgain)
{
    ManualClock clock;
    Recorder recorder(clock);
    CDelayFunc timer(clock);
    Attach(timer, recorder);
    timer.ReleaseTimer();  // never initialised: nothing to do
    ASSERT_EQ(timer.InitTimer(), 1);
    EXPECT_EQ(timer.InitTimer(), 0);  // one thread at a time
    timer.ReleaseTimer();

    ASSERT_EQ(timer.InitTimer(), 1);
    timer.StartTimer();
    ASSERT_TRUE(clock.AdvanceTo(1000));
    EXPECT_EQ(recorder.Calls(), std::vector<uint32_t>{1000});
    clock.Release();
    timer.ReleaseTimer();
}

}  // namespace
