// SPDX-License-Identifier: GPL-3.0-or-later
// Discovery on several adapters inside the private network: two camera
// networks, each behind a veth adapter of its own, with a camera answering
// by broadcast or directly.
#include <dirent.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "camera_network.h"
#include "discovery/adapter_search.h"
#include "discovery/discovery_control.h"
#include "discovery/discovery_messages.h"
#include "discovery/find_h264_cam.h"

namespace {

using namespace std::chrono_literals;
using Heard = std::set<std::pair<std::string, std::string>>;  // (camera address, adapter name)

class Owner final : public IAdapterSearchOwner, public IDiscoveryOwner {
public:
    void PostOwnerMessage(uint32_t message, uintptr_t) override
    {
        if (message == WM_REFRESH_LIST) {
            std::lock_guard lock(m_lock);
            ++refreshes;
        }
    }
    void PostAdapterReply(std::unique_ptr<DeviceRecord> record, const DiscoveryAdapter& adapter) override
    {
        std::lock_guard lock(m_lock);
        m_heard.insert({std::string(FieldText(record->szIP)), adapter.name});
        m_changed.notify_all();
    }
    void PostAdapterSetReply(int32_t, const DeviceRecord&, const DiscoveryAdapter&) override {}
    void PostAdapterFailure(const DiscoveryAdapter& adapter, int code) override
    {
        std::lock_guard lock(m_lock);
        failures.push_back({adapter.name, code});
    }
    // The single-adapter engine's replies carry no adapter: "engine".
    void PostSearchReply(std::unique_ptr<DeviceRecord> record) override
    {
        std::lock_guard lock(m_lock);
        m_heard.insert({std::string(FieldText(record->szIP)), "engine"});
        m_changed.notify_all();
    }
    void PostSetResult(int32_t) override {}

    // What was heard once want is among it, or after the timeout.
    Heard WaitFor(const Heard& want, std::chrono::milliseconds timeout = 5s)
    {
        std::unique_lock lock(m_lock);
        m_changed.wait_for(lock, timeout, [&] {
            for (const auto& entry : want)
                if (m_heard.count(entry) == 0)
                    return false;
            return true;
        });
        return m_heard;
    }
    void Forget()
    {
        std::lock_guard lock(m_lock);
        m_heard.clear();
    }
    std::vector<std::pair<std::string, int>> Failures()
    {
        std::lock_guard lock(m_lock);
        return failures;
    }

    int refreshes = 0;

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    Heard m_heard;
    std::vector<std::pair<std::string, int>> failures;
};

int ThreadCount()
{
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(tasks))
            count += entry->d_name[0] != '.' ? 1 : 0;
        closedir(tasks);
    }
    return count;
}

class AdapterSearchTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The cameras are made before any thread of the test starts: each is
        // a forked child.
        east = std::make_unique<CameraNetwork>("vse", "10.31.0.1", "10.31.0.20", 0x31, true);
        west = std::make_unique<CameraNetwork>("vsw", "10.32.0.1", "10.32.0.20", 0x32, true);
        ASSERT_TRUE(east->Ready());
        ASSERT_TRUE(west->Ready());
    }

    std::unique_ptr<CameraNetwork> east, west;
    Owner owner;
};

// Two engines in one process, one per adapter, each with its broadcast
// socket on the same port: both hear the broadcast replies of their own
// network, and only those.
TEST_F(AdapterSearchTest, TwoEnginesEachHearTheirOwnNetworksBroadcastReplies)
{
    CFindH264Cam engineEast, engineWest;
    CUpdateThread workerEast, workerWest;
    Owner ownerWest;
    ASSERT_EQ(StartDiscovery(engineEast, workerEast, "10.31.0.1", &owner), DiscoveryStartResult::Started);
    ASSERT_EQ(StartDiscovery(engineWest, workerWest, "10.32.0.1", &ownerWest), DiscoveryStartResult::Started);
    EXPECT_EQ(owner.WaitFor({{"10.31.0.20", "engine"}}), (Heard{{"10.31.0.20", "engine"}}));
    EXPECT_EQ(ownerWest.WaitFor({{"10.32.0.20", "engine"}}), (Heard{{"10.32.0.20", "engine"}}))
        << "the second engine's broadcast socket must hear its network too";
    StopDiscovery(engineWest, workerWest);
    StopDiscovery(engineEast, workerEast);
}

TEST_F(AdapterSearchTest, EachAdaptersCamerasAreTaggedWithTheirAdapter)
{
    AdapterSearch search;
    ASSERT_TRUE(search.AddAdapter("vse", "10.31.0.1"));
    ASSERT_TRUE(search.AddAdapter("vsw", "10.32.0.1"));
    EXPECT_FALSE(search.AddAdapter("again", "10.31.0.1")) << "an address is searched once";
    EXPECT_FALSE(search.AddAdapter("bad", "10.31.0"));
    const int threadsBefore = ThreadCount();
    ASSERT_TRUE(search.Start(&owner));
    const int threadsRunning = ThreadCount();
    // A sanitizer may start a thread of its own with the first one.
    EXPECT_LE(threadsRunning, threadsBefore + 3) << "one receive thread and one worker for every adapter";
    const Heard both{{"10.31.0.20", "vse"}, {"10.32.0.20", "vsw"}};
    EXPECT_EQ(owner.WaitFor(both), both);
    EXPECT_EQ(search.OpenAdapters(), 2);

    // One adapter no longer searched: its camera is no longer heard.
    EXPECT_EQ(search.RemoveAdapter("vse"), 1);
    EXPECT_EQ(search.OpenAdapters(), 1);
    std::this_thread::sleep_for(100ms);
    owner.Forget();
    const Heard west{{"10.32.0.20", "vsw"}};
    EXPECT_EQ(owner.WaitFor(west), west);
    std::this_thread::sleep_for(2500ms);  // more than a search period
    EXPECT_EQ(owner.WaitFor(west, 0ms), west);

    // Added again while running: searched at once.
    ASSERT_TRUE(search.AddAdapter("vse", "10.31.0.1"));
    const Heard east{{"10.31.0.20", "vse"}};
    const auto asked = std::chrono::steady_clock::now();
    owner.WaitFor(east, 1500ms);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 1500ms) << "not at the next search only";
    EXPECT_EQ(ThreadCount(), threadsRunning) << "an adapter more is no thread more";
    search.Stop();
    EXPECT_EQ(search.OpenAdapters(), 0);
    EXPECT_TRUE(owner.Failures().empty());
}

// One adapter's address going away does not disturb the other's search; it
// is said once, and the adapter is searched again once the address is back.
TEST_F(AdapterSearchTest, AnAdapterLosingItsAddressIsSaidOnceAndComesBack)
{
    AdapterSearch search;
    ASSERT_TRUE(search.AddAdapter("vse", "10.31.0.1"));
    ASSERT_TRUE(search.AddAdapter("vsw", "10.32.0.1"));
    ASSERT_TRUE(search.Start(&owner));
    const Heard both{{"10.31.0.20", "vse"}, {"10.32.0.20", "vsw"}};
    ASSERT_EQ(owner.WaitFor(both), both);

    ASSERT_EQ(std::system("ip addr del 10.31.0.1/24 dev vse"), 0);
    std::this_thread::sleep_for(5s);  // two searches or more
    EXPECT_EQ(owner.Failures(), (std::vector<std::pair<std::string, int>>{{"vse", DISCOVERY_EVENT_SEND_FAILED}}));
    owner.Forget();
    const Heard west{{"10.32.0.20", "vsw"}};
    EXPECT_EQ(owner.WaitFor(west), west);

    ASSERT_EQ(std::system("ip addr add 10.31.0.1/24 dev vse"), 0);
    EXPECT_EQ(owner.WaitFor(both), both);
    EXPECT_EQ(search.OpenAdapters(), 2);
    EXPECT_EQ(owner.Failures().size(), 1u);
    search.Stop();
}

}  // namespace
