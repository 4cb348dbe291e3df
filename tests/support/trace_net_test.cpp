// SPDX-License-Identifier: GPL-3.0-or-later
// Trace delivery to viewers. Viewer names live in the network namespace, so
// these run inside the private network where no real viewer can interfere.

#include <gtest/gtest.h>

#include <string>

#include "common/fake_trace_viewer.h"
#include "support/trace.h"

namespace {

// A line nobody listens to is dropped, not kept for a viewer that starts later.
TEST(Trace, WithoutAViewerTheLineIsDropped)
{
    TraceMsg("\n nobody listens %d", 1);
    FakeViewer primary(TRACE_VIEWER_PRIMARY);
    TraceMsg("\n now somebody does");
    const auto line = primary.Next();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text, "\n now somebody does");
    EXPECT_FALSE(primary.Next(100));
}

// A viewer that stopped reading must not stall the threads that trace: the
// lines that do not fit its queue are lost instead. Blocking would hang here.
TEST(Trace, AViewerThatDoesNotReadNeverBlocksTheCaller)
{
    FakeViewer stuck(TRACE_VIEWER_PRIMARY);
    const std::string text(1000, 'y');
    for (int i = 0; i < 5000; ++i)
        TraceMsg("%s", text.c_str());
    EXPECT_TRUE(stuck.Next());  // the first lines did arrive
}

TEST(Trace, GoesToThePrimaryViewerOnlyWhenBothListen)
{
    FakeViewer primary(TRACE_VIEWER_PRIMARY);
    FakeViewer fallback(TRACE_VIEWER_FALLBACK);
    TraceMsg("\n SetBindIPAddr ip=%s", "192.168.1.20");
    const auto line = primary.Next();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text, "\n SetBindIPAddr ip=192.168.1.20");
    EXPECT_EQ(line->header.dwData, 0x6E697774u);
    EXPECT_EQ(line->header.cbData, line->text.size());
    EXPECT_FALSE(fallback.Next(100));
}

TEST(Trace, GoesToTheFallbackViewerWhenThePrimaryIsAbsent)
{
    FakeViewer fallback(TRACE_VIEWER_FALLBACK);
    TraceMsg("\r\n---%s---", "fallback");
    const auto line = fallback.Next();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text, "\r\n---fallback---");
}

TEST(Trace, LongLinesAreCutTo1023Characters)
{
    FakeViewer primary(TRACE_VIEWER_PRIMARY);
    const std::string text(2000, 'x');
    TraceMsg("%s", text.c_str());
    const auto line = primary.Next();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text, std::string(1023, 'x'));
    EXPECT_EQ(line->header.cbData, 1023u);
}

TEST(Trace, FormatTraceLineCountsNoTerminator)
{
    char buf[TRACE_MAX_CHARS + 1];
    EXPECT_EQ(vistrel::FormatTraceLine(buf, "\n error %d", 2), 9u);
    EXPECT_EQ(vistrel::FormatTraceLine(buf, "%s", ""), 0u);
}

}  // namespace
