// SPDX-License-Identifier: GPL-3.0-or-later
// The batch upgrade's DHCP follower inside the private network, against
// simulated cameras: it follows a camera only once its old address went
// quiet, and never a MAC that more than one device answers with.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "camera_follower.h"
#include "camera_simulator.h"
#include "support/scaled_clock.h"

namespace {

using namespace std::chrono_literals;

class FollowerTest : public testing::Test {
protected:
    void StartCameras(std::vector<camsim::SimCamera> cameras)
    {
        simulator = std::make_unique<camsim::CameraSimulator>(std::move(cameras), camsim::SimulatorOptions{});
        std::string why;
        ASSERT_TRUE(simulator->Start(&why)) << why;
    }
    void TearDown() override
    {
        follower.Stop();
        if (simulator)
            simulator->Stop();
    }

    // Every place Find gave over `time`, feeding the follower as the batch does.
    std::vector<std::string> Places(const std::string& mac, const std::string& oldHost, std::chrono::milliseconds time)
    {
        std::vector<std::string> places;
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end) {
            follower.Update();
            if (const std::optional<CameraPlace> place = follower.Find(mac, oldHost))
                places.push_back(place->host);
            std::this_thread::sleep_for(20ms);
        }
        return places;
    }

    std::unique_ptr<camsim::CameraSimulator> simulator;
    // Searches every 400 ms and refreshes every 800 ms: a silent address ages out within about 2 s.
    ScaledClock clock{5};
    std::ostringstream err;
    CameraFollower follower{"127.0.0.1", clock, err};
};

// Another device with the job's MAC, listed before it: the follower once
// moved the job there while the camera still answered at its own address.
TEST_F(FollowerTest, NeverFollowsAMacThatTwoDevicesAnswerWith)
{
    camsim::SimCamera other = camsim::DefaultCamera(2);
    camsim::SimCamera camera = camsim::DefaultCamera(1);
    std::memcpy(other.record.byMac, camera.record.byMac, sizeof camera.record.byMac);
    const std::string mac = MacText(camera.record);
    StartCameras({other, camera});
    ASSERT_TRUE(follower.Start());

    EXPECT_TRUE(Places(mac, "127.0.1.1", 2500ms).empty());
    // Even once the camera is silent (restarting), the other device is not it.
    simulator->Cameras().Locked([](std::vector<camsim::SimCamera>& cameras) { cameras.pop_back(); });
    EXPECT_TRUE(Places(mac, "127.0.1.1", 3000ms).empty());
    EXPECT_NE(err.str().find("the MAC " + mac + " answers from 127.0.1.1 and 127.0.1.2"), std::string::npos)
        << err.str();
}

// A camera is followed only after it stopped answering at its old address,
// and then to the one address it answers at.
TEST_F(FollowerTest, MovesOnlyOnceTheOldAddressWentQuiet)
{
    camsim::SimCamera camera = camsim::DefaultCamera(1);
    camera.record.byDhcp = 1;
    const std::string mac = MacText(camera.record);
    StartCameras({camera});
    ASSERT_TRUE(follower.Start());

    EXPECT_TRUE(Places(mac, "127.0.1.1", 1500ms).empty()) << "it still answers where it was";
    simulator->Cameras().Locked(
        [](std::vector<camsim::SimCamera>& cameras) { PutFieldText(cameras[0].record.szIP, "127.0.1.51"); });
    const std::vector<std::string> places = Places(mac, "127.0.1.1", 4000ms);
    ASSERT_FALSE(places.empty());
    for (const std::string& place : places)
        EXPECT_EQ(place, "127.0.1.51");
    EXPECT_TRUE(err.str().empty()) << err.str();
}

}  // namespace
