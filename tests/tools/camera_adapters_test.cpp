// SPDX-License-Identifier: GPL-3.0-or-later
// Which adapter a camera heard on several is listed on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera_adapters.h"

namespace {

const DiscoveryAdapter kWifi{"wlan0", "192.168.1.30", "255.255.255.0"};
const DiscoveryAdapter kWired{"enx0", "192.168.1.31", "255.255.255.0"};
const DiscoveryAdapter kBridge{"docker0", "172.17.0.1", "255.255.0.0"};
const DiscoveryAdapter kNoMask{"tun0", "10.8.0.2", ""};

struct HeardCase {
    const char* what;
    std::vector<DiscoveryAdapter> heardOn;  // in order
    std::string camera;
    std::string listedOn;
};

class CameraAdaptersTest : public testing::TestWithParam<HeardCase> {};

TEST_P(CameraAdaptersTest, ListsTheCameraOnOneAdapter)
{
    CameraAdapters adapters;
    // Every adapter in heardOn reports the same MAC and camera address in list order, so the order
    // of the list decides ties between adapters.
    for (const DiscoveryAdapter& adapter : GetParam().heardOn)
        adapters.Heard("02:00:00:00:00:01", GetParam().camera, adapter);
    // The cases pin the rule. An adapter whose subnet holds the camera beats an earlier one that
    // does not. Among several holders the first heard wins. When none holds it, the first heard is
    // kept.
    EXPECT_EQ(adapters.AdapterOf("02:00:00:00:00:01", GetParam().camera), GetParam().listedOn);
    EXPECT_EQ(adapters.AdapterOf("02:00:00:00:00:02", GetParam().camera), "") << "another MAC was never heard";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CameraAdaptersTest,
    testing::Values(HeardCase{"one adapter", {kBridge}, "192.168.1.64", "docker0"},
                    HeardCase{"subnet wins over first", {kBridge, kWired}, "192.168.1.64", "enx0"},
                    HeardCase{"first of two holding it", {kWifi, kWired}, "192.168.1.64", "wlan0"},
                    HeardCase{"first when none holds it", {kBridge, kNoMask, kWired}, "10.0.0.5", "docker0"},
                    HeardCase{"a later one outside keeps the holder", {kWired, kBridge}, "192.168.1.64", "enx0"}),
    [](const testing::TestParamInfo<HeardCase>& info) {
        // gtest test names may hold only letters, digits and underscores, so each space becomes an
        // underscore.
        std::string name = info.param.what;
        for (char& c : name)
            if (c == ' ')
                c = '_';
        return name;
    });

TEST(SubnetHolds, ByAddressAndMask)
{
    EXPECT_TRUE(SubnetHolds(kBridge, "172.17.200.3"));
    EXPECT_FALSE(SubnetHolds(kBridge, "172.18.0.3"));
    EXPECT_FALSE(SubnetHolds(kNoMask, "10.8.0.3")) << "no mask: no subnet known";
    EXPECT_FALSE(SubnetHolds(kWifi, "not an address"));
}

}  // namespace
