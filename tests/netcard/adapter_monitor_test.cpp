// SPDX-License-Identifier: GPL-3.0-or-later
// The adapter monitor's re-read path (no netlink) over a changing fixture
// table, and the differences between two adapter tables.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "adapter_events.h"
#include "netcard/adapter_monitor.h"
#include "netcard/adapter_reader.h"

namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

// Serves whatever table Set last stored. The mutex is needed because the monitor's own thread
// calls ReadAdapters while the test thread calls Set. reads is atomic so the test can count calls
// made from that thread.
class ChangingReader final : public IAdapterReader {
public:
    bool ReadAdapters(std::vector<AdapterDetail>& adapters) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Counted before the copy, so every call counts, including the first one Start makes.
        ++reads;
        adapters = m_table;
        return true;
    }
    // Every DNS query reports failure; none of the expected events here carry DNS servers.
    bool ReadDnsServers(const AdapterDetail&, std::vector<std::string>&) override { return false; }
    void Set(std::vector<AdapterDetail> table)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_table = std::move(table);
    }
    std::atomic<int> reads{0};

private:
    std::mutex m_lock;
    std::vector<AdapterDetail> m_table;
};

// Builds an adapter holding only name, index, up state and IPv4 address/mask pairs; every other
// field keeps its default.
AdapterDetail Adapter(const char* name, unsigned index, bool up,
                      std::vector<std::pair<std::string, std::string>> ipv4)
{
    AdapterDetail detail;
    detail.name = name;
    detail.index = index;
    detail.up = up;
    detail.ipv4 = std::move(ipv4);
    return detail;
}

// One table change: what names the test case, and expected lists the log lines for eth0 and then
// those for usb0.
struct DiffCase {
    const char* what;
    std::vector<AdapterDetail> before, after;
    Lines expected;
};

class SnapshotDiff : public ::testing::TestWithParam<DiffCase> {};

TEST_P(SnapshotDiff, ReportsTheChangesInOrder)
{
    // Needs no lock or counter, since both snapshots are read on this thread one after the other.
    struct Fixed final : IAdapterReader {
        std::vector<AdapterDetail> table;
        bool ReadAdapters(std::vector<AdapterDetail>& a) override { a = table; return true; }
        bool ReadDnsServers(const AdapterDetail&, std::vector<std::string>&) override { return false; }
    } reader;
    AdapterSnapshot before, after;
    reader.table = GetParam().before;
    ASSERT_TRUE(ReadSnapshot(reader, before));
    reader.table = GetParam().after;
    ASSERT_TRUE(ReadSnapshot(reader, after));
    AdapterEventLog log;
    const auto callback = log.Callback();
    // Events are replayed through the log's callback so they are formatted the same way as the
    // monitor's own reports.
    for (const AdapterEvent& event : DiffSnapshots(before, after))
        callback(event);
    Lines all;
    // Lines are gathered per adapter, eth0's before usb0's, so expected fixes the order within
    // each adapter but not between adapters.
    for (const char* name : {"eth0", "usb0"})
        for (const std::string& line : log.Of(name))
            all.push_back(line);
    EXPECT_EQ(all, GetParam().expected);
}

const std::pair<std::string, std::string> kA{"192.168.1.10", "255.255.255.0"};
const std::pair<std::string, std::string> kB{"10.0.0.2", "255.0.0.0"};

// An address change shows as removal of the old pair, then addition of the new one. A mask change
// alone counts as another address. An unplugged adapter's last lines say down even though it was
// up, and its address goes before the adapter itself.
INSTANTIATE_TEST_SUITE_P(
    Tables, SnapshotDiff,
    ::testing::Values(
        DiffCase{"nothing changed", {Adapter("eth0", 2, true, {kA})}, {Adapter("eth0", 2, true, {kA})}, {}},
        DiffCase{"adapter plugged in",
                 {},
                 {Adapter("usb0", 5, true, {kB})},
                 {"added usb0 up", "address-added usb0 10.0.0.2/255.0.0.0 up"}},
        DiffCase{"adapter unplugged",
                 {Adapter("usb0", 5, true, {kB})},
                 {},
                 {"address-removed usb0 10.0.0.2/255.0.0.0 down", "removed usb0 down"}},
        DiffCase{"address renewed to another",
                 {Adapter("eth0", 2, true, {kA})},
                 {Adapter("eth0", 2, true, {kB})},
                 {"address-removed eth0 192.168.1.10/255.255.255.0 up", "address-added eth0 10.0.0.2/255.0.0.0 up"}},
        DiffCase{"cable pulled", {Adapter("eth0", 2, true, {kA})}, {Adapter("eth0", 2, false, {kA})},
                 {"down eth0 down"}},
        DiffCase{"same address, other mask",
                 {Adapter("eth0", 2, true, {kA})},
                 {Adapter("eth0", 2, true, {{"192.168.1.10", "255.255.0.0"}})},
                 {"address-removed eth0 192.168.1.10/255.255.255.0 up",
                  "address-added eth0 192.168.1.10/255.255.0.0 up"}}),
    [](const ::testing::TestParamInfo<DiffCase>& info) {
        // Test names may hold only letters, digits and underscores, so "nothing changed" becomes
        // nothing_changed.
        std::string name = info.param.what;
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(AdapterMonitorPolling, ReportsDifferencesOfTheRereadTable)
{
    ChangingReader reader;
    reader.Set({Adapter("eth0", 2, true, {kA})});
    AdapterEventLog log;
    AdapterMonitor monitor(&reader);
    // UsesNetlink must then be false, so every change below reaches the log only through a re-read
    // of the reader.
    ASSERT_TRUE(monitor.Start(log.Callback(), true));
    EXPECT_FALSE(monitor.UsesNetlink());
    // Current is keyed by adapter index, so at(2) finds eth0 and throws if the first read missed
    // it.
    EXPECT_EQ(monitor.Current().at(2).name, "eth0");

    reader.Set({Adapter("eth0", 2, true, {kA}), Adapter("usb0", 5, true, {kB})});
    // WaitFor blocks until the named line appears for usb0 or five seconds pass, then returns
    // usb0's lines. A re-read every two seconds fits well inside that.
    EXPECT_EQ(log.WaitFor("usb0", "address-added usb0 10.0.0.2/255.0.0.0 up", 5s),
              (Lines{"added usb0 up", "address-added usb0 10.0.0.2/255.0.0.0 up"}));
    reader.Set({Adapter("usb0", 5, true, {kB})});
    EXPECT_EQ(log.WaitFor("eth0", "removed eth0 down", 5s),
              (Lines{"address-removed eth0 192.168.1.10/255.255.255.0 down", "removed eth0 down"}));
    // eth0's removal took another re-read, yet usb0, unchanged since it was added, still has only
    // its two lines.
    EXPECT_EQ(log.Of("usb0").size(), 2u) << "an unchanged adapter is not reported again";

    const auto before = std::chrono::steady_clock::now();
    monitor.Stop();
    // Re-reads are two seconds apart, so a Stop under 200 ms shows the waiting thread is woken
    // rather than left to finish its wait.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 200ms) << "a stop does not wait for the next re-read";
}

TEST(AdapterMonitorPolling, RereadsNoMoreOftenThanEveryTwoSeconds)
{
    ChangingReader reader;
    AdapterMonitor monitor(&reader);
    ASSERT_TRUE(monitor.Start([](const AdapterEvent&) {}, true));
    std::this_thread::sleep_for(3s);
    monitor.Stop();
    // In three seconds, re-reads at 0 s and 2 s fit but one at 4 s does not; fewer reads also
    // pass.
    EXPECT_LE(reader.reads.load(), 2) << "one read at start and one after two seconds";
}

TEST(MaskFromPrefix, Dotted)
{
    EXPECT_EQ(MaskFromPrefix(0), "0.0.0.0");
    // A prefix sets that many leading one bits. For 26 that is 24 ones, then 11000000 in the last
    // octet, which is 192.
    EXPECT_EQ(MaskFromPrefix(24), "255.255.255.0");
    EXPECT_EQ(MaskFromPrefix(26), "255.255.255.192");
    EXPECT_EQ(MaskFromPrefix(32), "255.255.255.255");
}

}  // namespace
