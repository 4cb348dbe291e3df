// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "common/manual_clock.h"
#include "discovery/discovery_messages.h"
#include "discovery/update_thread.h"

namespace {

struct Event {
    uint64_t at;
    std::string what;
    bool operator==(const Event&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Event& e)
{
    return os << e.what << "@" << e.at;
}

// Stands in for both the engine and the main window, writing down what the
// worker does and when.
class Recorder final : public IDiscoverySender, public IUpdateOwner {
public:
    explicit Recorder(ManualClock& clock) : m_clock(clock) {}

    int Search() override
    {
        int result = 0;
        {
            std::lock_guard lock(m_lock);
            if (!searchResults.empty()) {
                result = searchResults.front();
                searchResults.pop_front();
            }
        }
        Note("search");
        return result;
    }

    int SendSet(const DeviceRecord& record, const SetTarget&) override
    {
        Note("set " + std::string(FieldText(record.szIP)));
        return setResult;
    }

    void PostOwnerMessage(uint32_t nMessage, uintptr_t wParam) override
    {
        Note(nMessage == WM_REFRESH_LIST ? "refresh" : "event " + std::to_string(wParam));
    }

    std::vector<Event> Events()
    {
        std::lock_guard lock(m_lock);
        return m_events;
    }

    std::deque<int> searchResults;  // scripted results of Search, 0 once used up
    int setResult = 1;

private:
    void Note(const std::string& what)
    {
        const uint64_t at = m_clock.Elapsed();
        std::lock_guard lock(m_lock);
        m_events.push_back({at, what});
    }

    ManualClock& m_clock;
    std::mutex m_lock;
    std::vector<Event> m_events;
};

class UpdateThreadTest : public testing::Test {
protected:
    explicit UpdateThreadTest(uint32_t start = 0) : clock(start), recorder(clock), worker(clock) {}

    // Tests script the recorder first: the worker reads it from its own thread.
    void StartWorker() { ASSERT_TRUE(worker.Start(&recorder, &recorder)); }

    void TearDown() override
    {
        clock.Release();
        worker.StopWorker();
        EXPECT_FALSE(worker.IsRunning());
    }

    std::unique_ptr<DeviceRecord> RecordWithIp(const char* ip)
    {
        auto record = std::make_unique<DeviceRecord>(ClearedRecord());
        PutFieldText(record->szIP, ip);
        return record;
    }

    ManualClock clock;
    Recorder recorder;
    CUpdateThread worker;
};

TEST_F(UpdateThreadTest, SearchesEveryTwoSecondsAndAsksForRefreshAfterEverySecondSearch)
{
    StartWorker();
    ASSERT_TRUE(clock.AdvanceTo(6500));
    const std::vector<Event> expected = {{0, "search"},    {2000, "search"}, {2200, "refresh"},
                                         {4000, "search"}, {6000, "search"}, {6200, "refresh"}};
    EXPECT_EQ(recorder.Events(), expected);
}

// An idle worker sleeps until its next search (or the pause before a refresh)
// instead of waking every few milliseconds to look at its queue.
TEST_F(UpdateThreadTest, IdleWorkerSleepsOnlyUntilItsNextSearch)
{
    StartWorker();
    ASSERT_TRUE(clock.AdvanceTo(6500));
    ASSERT_EQ(recorder.Events().size(), 6u);
    // After each of the four searches and in each of the two refresh pauses.
    EXPECT_LE(clock.SleepCount(), 7u);
}

TEST_F(UpdateThreadTest, SearchNowSearchesAtOnceAndRefreshFollows)
{
    StartWorker();
    ASSERT_TRUE(clock.AdvanceTo(1000));
    ASSERT_TRUE(worker.PostThreadMessage(WM_SEARCH_NOW));
    ASSERT_TRUE(clock.AdvanceTo(3500));
    // The message wakes the worker: the search goes out without waiting for time to move.
    const std::vector<Event> expected = {
        {0, "search"}, {1000, "search"}, {1200, "refresh"}, {3000, "search"}};
    EXPECT_EQ(recorder.Events(), expected);
}

TEST_F(UpdateThreadTest, SetRequestGoesOutFirstThenASearch)
{
    StartWorker();
    ASSERT_TRUE(clock.AdvanceTo(1000));
    ASSERT_TRUE(worker.PostThreadMessage(WM_SEND_SET, RecordWithIp("10.1.2.3")));
    ASSERT_TRUE(clock.AdvanceTo(3500));
    const std::vector<Event> expected = {
        {0, "search"}, {1000, "set 10.1.2.3"}, {1000, "search"}, {1200, "refresh"}, {3000, "search"}};
    EXPECT_EQ(recorder.Events(), expected);
}

// Requests queued together (here during the pause before a refresh) all leave
// before the one search that serves them, not a search and a pause each.
TEST_F(UpdateThreadTest, SetRequestsQueuedTogetherLeaveBeforeOneSearch)
{
    StartWorker();
    ASSERT_TRUE(clock.AdvanceTo(1000));
    ASSERT_TRUE(worker.PostThreadMessage(WM_SEARCH_NOW));
    ASSERT_TRUE(clock.AdvanceTo(1100));
    for (const char* ip : {"10.1.2.3", "10.1.2.4", "10.1.2.5"})
        ASSERT_TRUE(worker.PostThreadMessage(WM_SEND_SET, RecordWithIp(ip)));
    ASSERT_TRUE(clock.AdvanceTo(1500));
    const std::vector<Event> expected = {{0, "search"},          {1000, "search"},        {1200, "refresh"},
                                         {1200, "set 10.1.2.3"}, {1200, "set 10.1.2.4"}, {1200, "set 10.1.2.5"},
                                         {1200, "search"},       {1400, "refresh"}};
    EXPECT_EQ(recorder.Events(), expected);
    EXPECT_EQ(worker.SetRequestsSent(), 3u);
}

TEST_F(UpdateThreadTest, FailedSetIsReportedAndStillFollowedByASearch)
{
    recorder.setResult = 0;
    StartWorker();
    ASSERT_TRUE(clock.AdvanceTo(1000));
    ASSERT_TRUE(worker.PostThreadMessage(WM_SEND_SET, RecordWithIp("10.1.2.3")));
    ASSERT_TRUE(clock.AdvanceTo(1100));
    const std::vector<Event> expected = {
        {0, "search"}, {1000, "set 10.1.2.3"}, {1000, "event 2"}, {1000, "search"}};
    EXPECT_EQ(recorder.Events(), expected);
}

TEST_F(UpdateThreadTest, SetWithoutRecordAndUnknownMessagesAreIgnored)
{
    StartWorker();
    ASSERT_TRUE(clock.AdvanceTo(1000));
    ASSERT_TRUE(worker.PostThreadMessage(WM_SEND_SET));
    ASSERT_TRUE(worker.PostThreadMessage(0x7FF));
    ASSERT_TRUE(clock.AdvanceTo(2500));
    const std::vector<Event> expected = {{0, "search"}, {2000, "search"}, {2200, "refresh"}};
    EXPECT_EQ(recorder.Events(), expected);
}

// A failed search is reported every time and does not count towards the refresh.
TEST_F(UpdateThreadTest, FailedSearchesAreReportedAndNotCounted)
{
    recorder.searchResults = {1, 2, 0, 0};
    StartWorker();
    ASSERT_TRUE(clock.AdvanceTo(6500));
    const std::vector<Event> expected = {{0, "search"},    {0, "event 1"},   {2000, "search"},
                                         {2000, "event 2"}, {4000, "search"}, {6000, "search"},
                                         {6200, "refresh"}};
    EXPECT_EQ(recorder.Events(), expected);
}

TEST_F(UpdateThreadTest, StopEndsTheThreadDuringTheRefreshPause)
{
    StartWorker();
    ASSERT_TRUE(clock.AdvanceTo(2100));  // asleep in the pause after the second search
    worker.PostThreadMessage(WM_SEND_SET, RecordWithIp("10.9.9.9"));  // never sent: freed on stop
    clock.Release();
    worker.StopWorker();
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_FALSE(worker.PostThreadMessage(WM_SEARCH_NOW));
    // Whether the request left depends on who came first; the count says which.
    size_t sets = 0;
    for (const Event& event : recorder.Events())
        sets += event.what == "set 10.9.9.9" ? 1 : 0;
    EXPECT_EQ(worker.SetRequestsSent(), sets);
}

// The owner learns from the count, once the worker has stopped, whether a set
// request went out: only requests that left count.
TEST_F(UpdateThreadTest, CountsOnlySetRequestsThatWentOut)
{
    StartWorker();
    ASSERT_TRUE(clock.AdvanceTo(1000));
    ASSERT_TRUE(worker.PostThreadMessage(WM_SEND_SET, RecordWithIp("10.1.2.3")));
    ASSERT_TRUE(clock.AdvanceTo(1100));
    EXPECT_EQ(worker.SetRequestsSent(), 1u);
    recorder.setResult = 0;
    ASSERT_TRUE(worker.PostThreadMessage(WM_SEND_SET, RecordWithIp("10.1.2.4")));
    ASSERT_TRUE(clock.AdvanceTo(1200));
    EXPECT_EQ(worker.SetRequestsSent(), 1u) << "a request that failed to go out was counted";
}

class UpdateThreadAcrossWrapTest : public UpdateThreadTest {
protected:
    UpdateThreadAcrossWrapTest() : UpdateThreadTest(0xFFFFFFFFu - 2999u) {}
};

// The 32-bit tick count wraps during the run: the period must stay 2000 ms.
TEST_F(UpdateThreadAcrossWrapTest, KeepsThePeriodWhenTheTickCountWraps)
{
    StartWorker();
    ASSERT_TRUE(clock.AdvanceTo(6500));
    const std::vector<Event> expected = {{0, "search"},    {2000, "search"}, {2200, "refresh"},
                                         {4000, "search"}, {6000, "search"}, {6200, "refresh"}};
    EXPECT_EQ(recorder.Events(), expected);
}

TEST(UpdateThread, StopOnAWorkerThatNeverStartedDoesNothing)
{
    CUpdateThread worker;
    worker.StopWorker();
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_FALSE(worker.PostThreadMessage(WM_SEARCH_NOW));
}

}  // namespace
