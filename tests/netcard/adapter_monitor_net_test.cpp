// SPDX-License-Identifier: GPL-3.0-or-later
// The adapter monitor on the kernel's notifications: virtual adapters made,
// changed and deleted inside the private network, each change seen once and
// in order.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "adapter_events.h"
#include "netcard/adapter_monitor.h"

namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

// Returns true only when the command exits with status 0.
bool Shell(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

struct Step {
    const char* command;
    // These are exact and ordered: a missing, extra or repeated line fails the step.
    Lines expected;  // the events naming vmon-a that the command causes, in order
};

TEST(AdapterMonitor, ReportsEachChangeOnceInOrder)
{
    AdapterEventLog log;
    AdapterMonitor monitor;
    ASSERT_TRUE(monitor.Start(log.Callback()));
    // The exact-order checks below assume the kernel notification path rather than any other way
    // of watching adapters.
    ASSERT_TRUE(monitor.UsesNetlink());

    const Step steps[] = {
        {"ip link add vmon-a type veth peer name vmon-b", {"added vmon-a down"}},
        {"ip addr add 198.51.100.7/24 dev vmon-a", {"address-added vmon-a 198.51.100.7/255.255.255.0 down"}},
        {"ip link set vmon-b up && ip link set vmon-a up", {"up vmon-a up"}},
        {"ip addr add 203.0.113.9/16 dev vmon-a", {"address-added vmon-a 203.0.113.9/255.255.0.0 up"}},
        {"ip addr del 198.51.100.7/24 dev vmon-a", {"address-removed vmon-a 198.51.100.7/255.255.255.0 up"}},
        // The peer going down takes the carrier away, as a pulled cable does.
        {"ip link set vmon-b down", {"down vmon-a down"}},
        {"ip link set vmon-b up", {"up vmon-a up"}},
        {"ip link set vmon-a down", {"down vmon-a down"}},
        {"ip link del vmon-a",
         {"address-removed vmon-a 203.0.113.9/255.255.0.0 down", "removed vmon-a down"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command);
        // The log is cleared first so each step sees only its own events. Events for vmon-b are
        // left out because Of filters by name.
        log.Clear();
        ASSERT_TRUE(Shell(step.command));
        log.WaitFor("vmon-a", step.expected.back(), 3s);
        // After the last expected line arrives, the pause gives a duplicate report time to show up
        // before the exact comparison.
        std::this_thread::sleep_for(150ms);  // room for a repeated report
        EXPECT_EQ(log.Of("vmon-a"), step.expected);
    }
    monitor.Stop();
}

TEST(AdapterMonitor, AdaptersPresentAtStartAreKnownNotReported)
{
    ASSERT_TRUE(Shell("ip link add vmon-c type veth peer name vmon-d && ip addr add 192.0.2.5/26 dev vmon-c"));
    AdapterEventLog log;
    AdapterMonitor monitor;
    ASSERT_TRUE(monitor.Start(log.Callback()));
    bool found = false;
    for (const auto& [index, adapter] : monitor.Current()) {
        EXPECT_NE(adapter.name, "lo") << "loopback is not an adapter here";
        if (adapter.name == "vmon-c") {
            found = true;
            // A /26 prefix must appear as the mask 255.255.255.192.
            EXPECT_EQ(adapter.addresses.count({"192.0.2.5", "255.255.255.192"}), 1u);
        }
    }
    EXPECT_TRUE(found);
    // Adding an address to loopback gives the monitor a change that must not produce any "lo"
    // line.
    ASSERT_TRUE(Shell("ip addr add 127.0.0.9/8 dev lo"));  // loopback changes are not reported
    ASSERT_TRUE(Shell("ip link del vmon-c"));
    const Lines lines = log.WaitFor("vmon-c", "removed vmon-c down", 3s);
    // Only the deletion's events may appear: no "added" line for an adapter that was already there
    // at Start.
    EXPECT_EQ(lines, (Lines{"address-removed vmon-c 192.0.2.5/255.255.255.192 down", "removed vmon-c down"}));
    EXPECT_TRUE(log.Of("lo").empty());
    EXPECT_TRUE(Shell("ip addr del 127.0.0.9/8 dev lo"));
}

TEST(AdapterMonitor, StopsAtOnceWhileWaiting)
{
    AdapterMonitor monitor;
    ASSERT_TRUE(monitor.Start([](const AdapterEvent&) {}));
    std::this_thread::sleep_for(50ms);
    const auto before = std::chrono::steady_clock::now();
    monitor.Stop();
    // Stop must wake the idle monitor and return within 200 ms rather than wait for the next
    // notification.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 200ms);
}

}  // namespace
