// SPDX-License-Identifier: GPL-3.0-or-later
// The delayed-call timer's trace lines tell how its thread ended: by the
// callback's request, or by ReleaseTimer. Viewer names live in the network
// namespace, hence the private network.
#include <gtest/gtest.h>

#include "common/fake_trace_viewer.h"
#include "common/manual_clock.h"
#include "support/delay_func.h"

namespace {

int32_t StopAtOnce(void*)
{
    return 1;
}

TEST(DelayFuncTraceTest, EndingByTheCallbackSkipsTheBreakLine)
{
    FakeViewer viewer(TRACE_VIEWER_PRIMARY);
    ManualClock clock;
    CDelayFunc timer(clock);
    int user = 0;
    timer.m_pfnCallback = &StopAtOnce;
    timer.m_pUser = &user;
    ASSERT_EQ(timer.InitTimer(), 1);
    timer.StartTimer();
    clock.Release();
    ASSERT_TRUE(viewer.NextContaining("\r\n---Exit CDelayFunc::ThreadTimer---"));
    timer.ReleaseTimer();
    ASSERT_TRUE(viewer.NextContaining("\r\n---CDelayFunc::ReleaseTimer---end---"));
    // Everything the viewer got before the end line was read; no Break among it.
    timer.ReleaseTimer();
    bool sawBreak = false;
    while (auto line = viewer.Next(100))
        sawBreak = sawBreak || line->text.find("Break CDelayFunc::ProcessTimer") != std::string::npos;
    EXPECT_FALSE(sawBreak);
}

TEST(DelayFuncTraceTest, ReleasingAPausedTimerWritesTheBreakLine)
{
    FakeViewer viewer(TRACE_VIEWER_PRIMARY);
    ManualClock clock;
    CDelayFunc timer(clock);
    ASSERT_EQ(timer.InitTimer(), 1);
    timer.StartTimer();
    timer.PauseTimer();
    clock.Release();
    timer.ReleaseTimer();
    EXPECT_TRUE(viewer.NextContaining("\r\n---Break CDelayFunc::ProcessTimer---"));
    EXPECT_TRUE(viewer.NextContaining("\r\n---Exit CDelayFunc::ThreadTimer---"));
}

}  // namespace
