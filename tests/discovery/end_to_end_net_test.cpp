// SPDX-License-Identifier: GPL-3.0-or-later
// Discovery as the main window runs it: engine and worker against simulated
// cameras, a set request built from a copy of the camera's reply.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "camera_simulator.h"
#include "discovery/discovery_codec.h"
#include "discovery/discovery_control.h"
#include "discovery/discovery_messages.h"

namespace {

using namespace std::chrono_literals;

// Gathers replies and set results from the receive thread and messages from the worker.
class Window final : public IDiscoveryOwner {
public:
    // Called on the engine's receive thread, so every list is guarded by m_lock, and each change
    // wakes the test thread waiting in m_changed.
    void PostSearchReply(std::unique_ptr<DeviceRecord> record) override
    {
        std::lock_guard lock(m_lock);
        m_replies.push_back(*record);
        m_changed.notify_all();
    }

    void PostSetResult(int32_t nResult) override
    {
        std::lock_guard lock(m_lock);
        m_setResults.push_back(nResult);
        m_changed.notify_all();
    }

    void PostOwnerMessage(uint32_t nMessage, uintptr_t wParam) override
    {
        std::lock_guard lock(m_lock);
        if (nMessage == WM_DISCOVERY_EVENT)
            m_failures.push_back(static_cast<int>(wParam));
        m_changed.notify_all();
    }

    // The latest reply from the address, if one comes within two seconds.
    std::optional<DeviceRecord> ReplyFrom(const char* ip)
    {
        std::unique_lock lock(m_lock);
        std::optional<DeviceRecord> found;
        // Waits up to three seconds. Each wake-up rescans every reply and keeps the last one from
        // the address, so after a move the newest record wins. On timeout, found stays empty.
        m_changed.wait_for(lock, 3s, [&] {
            for (const DeviceRecord& r : m_replies) {
                if (FieldText(r.szIP) == ip)
                    found = r;
            }
            return found.has_value();
        });
        return found;
    }

    std::optional<int> NextSetResult()
    {
        std::unique_lock lock(m_lock);
        // Results are taken oldest first. A timeout gives nullopt, which never equals an expected
        // code.
        if (!m_changed.wait_for(lock, 2s, [&] { return !m_setResults.empty(); }))
            return std::nullopt;
        const int code = m_setResults.front();
        m_setResults.erase(m_setResults.begin());
        return code;
    }

    std::vector<int> Failures()
    {
        std::lock_guard lock(m_lock);
        // Returns a copy taken under the lock, so the caller reads it without racing the worker
        // thread.
        return m_failures;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<DeviceRecord> m_replies;
    std::vector<int> m_setResults;
    std::vector<int> m_failures;
};

class DiscoveryEndToEnd : public testing::Test {
protected:
    void SetUp() override
    {
        camsim::SimCamera camera = camsim::DefaultCamera(1);
        // The simulated camera accepts a set request only with this password; the other test sends
        // "wrong" to be refused.
        PutFieldText(camera.record.szPassword, "secret");
        simulator = std::make_unique<camsim::CameraSimulator>(std::vector<camsim::SimCamera>{camera},
                                                              camsim::SimulatorOptions{});
        std::string why;
        ASSERT_TRUE(simulator->Start(&why)) << why;
        // Discovery is bound to loopback, where the simulator's cameras answer.
        ASSERT_EQ(StartDiscovery(engine, worker, "127.0.0.1", &window),
                  DiscoveryStartResult::Started);
    }

    void TearDown() override
    {
        StopDiscovery(engine, worker);
        simulator->Stop();
        // Any WM_DISCOVERY_EVENT posted during the test fails it here, after both threads have
        // stopped.
        EXPECT_TRUE(window.Failures().empty());
    }

    std::unique_ptr<DeviceRecord> SetRequest(const DeviceRecord& reply, const char* password, const char* newIp)
    {
        // The request starts as a full copy of the reply, so every byte the test does not
        // overwrite, reserved bytes included, goes back to the camera as received.
        auto request = std::make_unique<DeviceRecord>(reply);
        PutFieldText(request->szAccount, "admin");
        PutFieldText(request->szPassword, password);
        PutFieldText(request->szIP, newIp);
        return request;
    }

    std::unique_ptr<camsim::CameraSimulator> simulator;
    // Members are destroyed in reverse order, so worker and engine go before window, and nothing
    // can post to a destroyed owner.
    Window window;
    CFindH264Cam engine;
    CUpdateThread worker;
};

TEST_F(DiscoveryEndToEnd, AcceptedSetMovesTheCameraAndEchoesEveryOtherByte)
{
    // Camera 1 from DefaultCamera first answers from 127.0.1.1.
    const auto reply = window.ReplyFrom("127.0.1.1");
    ASSERT_TRUE(reply);
    ASSERT_TRUE(worker.PostThreadMessage(WM_SEND_SET, SetRequest(*reply, "secret", "127.0.9.9")));
    EXPECT_EQ(window.NextSetResult(), SET_OK);
    // The worker searches right after the set: the camera answers from its new address.
    const auto moved = window.ReplyFrom("127.0.9.9");
    ASSERT_TRUE(moved);
    // The same MAC at the new address shows it is the same camera, moved.
    EXPECT_EQ(MacText(*moved), MacText(*reply));
    EXPECT_EQ(simulator->Cameras().Get(0).reservedMismatches, 0u) << "reserved bytes were not sent back as received";
}

TEST_F(DiscoveryEndToEnd, WrongPasswordIsRefusedAndNothingChanges)
{
    const auto reply = window.ReplyFrom("127.0.1.1");
    ASSERT_TRUE(reply);
    ASSERT_TRUE(worker.PostThreadMessage(WM_SEND_SET, SetRequest(*reply, "wrong", "127.0.9.9")));
    EXPECT_EQ(window.NextSetResult(), SET_ERR_AUTH);
    // After the refusal, the simulator's own record still holds the old address.
    EXPECT_EQ(FieldText(simulator->Cameras().Get(0).record.szIP), "127.0.1.1");
}

}  // namespace
