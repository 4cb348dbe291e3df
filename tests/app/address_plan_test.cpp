// SPDX-License-Identifier: GPL-3.0-or-later
// The range plan: which camera gets which address, what is skipped, and when
// the plan is refused.
#include "app/address_plan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A device as the cases write it: MAC bytes 02 56 53 00 00 then mac, an address and the DHCP flag.
struct Cam {
    int mac;  // the MAC's last byte
    const char* ip;
    bool dhcp = false;
};

DeviceRecord Record(const Cam& cam)
{
    DeviceRecord r = ClearedRecord();
    const uint8_t mac[6] = {0x02, 0x56, 0x53, 0x00, 0x00, static_cast<uint8_t>(cam.mac)};
    std::memcpy(r.byMac, mac, sizeof mac);
    PutFieldText(r.szIP, cam.ip);
    PutFieldText(r.szMask, "255.255.255.0");
    PutFieldText(r.szGateway, "192.168.1.1");
    PutFieldText(r.szDns1, "192.168.1.1");
    PutFieldText(r.szDns2, "");
    r.byDhcp = cam.dhcp ? 1 : 0;
    r.nHttpPort = 80;
    return r;
}

struct PlanCase {
    const char* name;
    std::vector<Cam> cameras;
    std::vector<Cam> others;  // other devices on the LAN
    RangeSettings range;
    std::vector<std::string> expected;  // "mac-byte=address" in plan order, "*" after an in-place one
    // The defaults, PlanRefusal::None and no missing camera, fit a plan that places every camera.
    PlanRefusal refusal = PlanRefusal::None;
    // How many cameras got no address: 3 cameras with room for 2 give 1.
    int missing = 0;
    std::vector<SettingProblem> findings = {};  // of the first camera, or of the range
};

RangeSettings Range(const char* first, AssignOrder order = AssignOrder::List, const char* mask = "255.255.255.0",
                    const char* gateway = "192.168.1.1")
{
    return {first, mask, gateway, "192.168.1.1", "", order};
}

class AddressPlanTest : public testing::TestWithParam<PlanCase> {};

TEST_P(AddressPlanTest, GivesEachCameraTheNextFreeHost)
{
    const PlanCase& c = GetParam();
    std::vector<DeviceRecord> cameras;
    for (const Cam& cam : c.cameras)
        cameras.push_back(Record(cam));
    // devices holds the cameras and then the other devices, so the plan sees every address in use
    // on the LAN, the cameras' own included.
    std::vector<DeviceRecord> devices = cameras;
    for (const Cam& cam : c.others)
        devices.push_back(Record(cam));
    const AddressPlan plan = PlanAddresses(cameras, c.range, devices, {"192.168.1.50"}, "192.168.1.50");

    // BadRange refusals (noncontiguous mask, mask with no host, unreadable first address) come
    // with no planned camera, while CameraFindings and OutOfAddresses still list what was planned.
    EXPECT_EQ(plan.refusal, c.refusal);
    EXPECT_EQ(plan.missing, c.missing);
    std::vector<std::string> got;
    // Each planned camera must come out with DHCP off and exactly the range's mask and gateway,
    // whatever it had before.
    for (const PlannedCamera& p : plan.cameras) {
        // Each entry reads "<last MAC byte>=<proposed address>", with "*" when the plan leaves the
        // camera where it is.
        got.push_back(std::to_string(p.current.byMac[5]) + "=" + std::string(FieldText(p.proposed.szIP)) +
                      (p.inPlace ? "*" : ""));
        EXPECT_EQ(p.proposed.byDhcp, 0);
        EXPECT_EQ(FieldText(p.proposed.szMask), c.range.mask);
        EXPECT_EQ(FieldText(p.proposed.szGateway), c.range.gateway);
    }
    // In plan order: AssignOrder::Mac sorts by MAC, Ip by current address, List keeps the given
    // order, as OrderByMac, OrderByAddress and OrderAsListed show.
    EXPECT_EQ(got, c.expected);
    std::vector<SettingProblem> problems;
    for (const SettingFinding& f : plan.rangeFindings)
        problems.push_back(f.problem);
    if (!plan.cameras.empty()) {
        for (const SettingFinding& f : plan.cameras.front().findings)
            problems.push_back(f.problem);
    }
    // Range findings come first; in the BadRange cases no camera is planned, so the finding must
    // be the range's, while GatewayOutsideSubnetRefused reports it on the first camera.
    EXPECT_EQ(problems, c.findings);
}

// The factory address shared by every camera of the cases below.
constexpr const char* kFactory = "192.168.1.108";

INSTANTIATE_TEST_SUITE_P(
    Cases, AddressPlanTest,
    testing::Values(
        PlanCase{"SharedFactoryAddress",
                 {{1, kFactory}, {2, kFactory}, {3, kFactory}},
                 {},
                 Range("192.168.1.106"),
                 {"1=192.168.1.106", "2=192.168.1.107", "3=192.168.1.109"}},
        PlanCase{"SkipsOtherDevicesComputerGatewayAndDns",
                 {{1, kFactory}, {2, kFactory}},
                 {{9, "192.168.1.48"}},
                 Range("192.168.1.48", AssignOrder::List, "255.255.255.0", "192.168.1.49"),
                 {"1=192.168.1.51", "2=192.168.1.52"}},
        PlanCase{"SkipsNetworkAddress",
                 {{1, kFactory}},
                 {},
                 Range("192.168.1.0", AssignOrder::List, "255.255.255.0", ""),
                 {"1=192.168.1.2"}},  // .1 is the DNS server
        PlanCase{"StopsBeforeBroadcastAndCountsMissing",
                 {{1, kFactory}, {2, kFactory}, {3, kFactory}},
                 {},
                 Range("192.168.1.253"),
                 {"1=192.168.1.253", "2=192.168.1.254"},
                 PlanRefusal::OutOfAddresses,
                 1},
        PlanCase{"NarrowSubnetRunsOut",
                 {{1, "10.0.0.9"}, {2, "10.0.0.9"}, {3, "10.0.0.9"}, {4, "10.0.0.9"}},
                 {},
                 {"10.0.0.0", "255.255.255.252", "", "", "", AssignOrder::List},
                 {"1=10.0.0.1", "2=10.0.0.2"},
                 PlanRefusal::OutOfAddresses,
                 2},
        PlanCase{"OrderByMac",
                 {{3, "192.168.1.20"}, {1, "192.168.1.22"}, {2, "192.168.1.21"}},
                 {},
                 Range("192.168.1.100", AssignOrder::Mac),
                 {"1=192.168.1.100", "2=192.168.1.101", "3=192.168.1.102"}},
        PlanCase{"OrderByAddress",
                 {{3, "192.168.1.20"}, {1, "192.168.1.22"}, {2, "192.168.1.21"}},
                 {},
                 Range("192.168.1.100", AssignOrder::Ip),
                 {"3=192.168.1.100", "2=192.168.1.101", "1=192.168.1.102"}},
        PlanCase{"OrderAsListed",
                 {{3, "192.168.1.20"}, {1, "192.168.1.22"}, {2, "192.168.1.21"}},
                 {},
                 Range("192.168.1.100"),
                 {"3=192.168.1.100", "1=192.168.1.101", "2=192.168.1.102"}},
        PlanCase{"CameraAlreadyInPlace",
                 {{1, "192.168.1.100"}, {2, kFactory}},
                 {},
                 Range("192.168.1.100"),
                 {"1=192.168.1.100*", "2=192.168.1.101"}},
        PlanCase{"DhcpCameraAtItsAddressIsStillSent",
                 {{1, "192.168.1.100", true}},
                 {},
                 Range("192.168.1.100"),
                 {"1=192.168.1.100"}},
        PlanCase{"OwnAddressSharedWithAnotherDeviceIsLeft",
                 {{1, "192.168.1.100"}},
                 {{9, "192.168.1.100"}},
                 Range("192.168.1.100"),
                 {"1=192.168.1.101"}},
        PlanCase{"GatewayOutsideSubnetRefused",
                 {{1, kFactory}},
                 {},
                 Range("192.168.1.100", AssignOrder::List, "255.255.255.0", "192.168.2.1"),
                 {"1=192.168.1.100"},
                 PlanRefusal::CameraFindings,
                 0,
                 {SettingProblem::OutsideGatewaySubnet}},
        PlanCase{"ReservedRangeRefused",
                 {{1, kFactory}},
                 {},
                 {"224.0.0.10", "255.255.255.0", "", "", "", AssignOrder::List},
                 {"1=224.0.0.10"},
                 PlanRefusal::CameraFindings,
                 0,
                 {SettingProblem::AddressReserved}},
        PlanCase{"MaskNotContiguous",
                 {{1, kFactory}},
                 {},
                 Range("192.168.1.100", AssignOrder::List, "255.0.255.0"),
                 {},
                 PlanRefusal::BadRange,
                 0,
                 {SettingProblem::MaskNotContiguous}},
        PlanCase{"MaskWithoutHosts",
                 {{1, kFactory}},
                 {},
                 Range("192.168.1.100", AssignOrder::List, "255.255.255.254"),
                 {},
                 PlanRefusal::BadRange,
                 0,
                 {SettingProblem::MaskLeavesNoHost}},
        PlanCase{"FirstNotAnAddress",
                 {{1, kFactory}},
                 {},
                 Range("192.168.1"),
                 {},
                 PlanRefusal::BadRange,
                 0,
                 {SettingProblem::AddressUnusable}}),
    [](const testing::TestParamInfo<PlanCase>& info) { return std::string(info.param.name); });

// The names are case-sensitive: "MAC" is rejected.
TEST(AssignOrderTest, ReadsTheThreeNames)
{
    AssignOrder order = AssignOrder::List;
    EXPECT_TRUE(ParseAssignOrder("mac", order));
    EXPECT_EQ(order, AssignOrder::Mac);
    EXPECT_TRUE(ParseAssignOrder("ip", order));
    EXPECT_EQ(order, AssignOrder::Ip);
    EXPECT_TRUE(ParseAssignOrder("list", order));
    EXPECT_EQ(order, AssignOrder::List);
    EXPECT_FALSE(ParseAssignOrder("MAC", order));
}

}  // namespace
