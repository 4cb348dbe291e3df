// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/language.h"
#include "app/setting_checks.h"

namespace {

// Builds a camera record from a cleared one with the given address fields and HTTP port 80. Only
// the last MAC byte varies between cameras, and the checks tell cameras apart by MAC: two records
// with byte 1 count as one camera even at different addresses.
DeviceRecord Camera(const char* ip, uint8_t lastMacByte, const char* mask = "255.255.255.0",
                    const char* gateway = "192.168.1.1")
{
    DeviceRecord record = ClearedRecord();
    PutFieldText(record.szIP, ip);
    PutFieldText(record.szMask, mask);
    PutFieldText(record.szGateway, gateway);
    // The first five bytes are fixed, so a conflict's detail is this MAC in colon hex; for
    // example, byte 2 gives "02:56:53:00:00:02".
    const uint8_t mac[6] = {0x02, 0x56, 0x53, 0x00, 0x00, lastMacByte};
    std::copy(mac, mac + 6, record.byMac);
    record.nHttpPort = 80;
    return record;
}

// One table row: the proposed address, mask, gateway, DHCP flag and port, and the findings
// expected in order. The two vectors run in parallel, so detail i belongs to problem i.
struct ChecksCase {
    const char* name;
    const char* ip;
    const char* mask;
    const char* gateway;
    // Nonzero means the camera takes its address from DHCP. The DhcpIgnoresAddresses row shows
    // that the address, mask and gateway are then not checked, even when invalid.
    uint8_t dhcp;
    uint16_t port;
    // Compared as whole vectors, so the order of findings matters: SeveralAtOnce expects camera
    // conflict, gateway, then port.
    std::vector<SettingProblem> problems;
    std::vector<std::string> details;
};

// An empty fixture whose only role is to carry ChecksCase as the test parameter.
class SettingChecks : public testing::TestWithParam<ChecksCase> {};

// The camera 02:56:53:00:00:01 at 192.168.1.20 among two others (.30 and
// .40, the latter listed twice as DHCP cameras sometimes are); the computer
// is 192.168.1.5 and 10.0.0.5.
TEST_P(SettingChecks, FindsWhatWouldLoseTheCamera)
{
    const ChecksCase& c = GetParam();
    // The camera being edited is camera 1 at .20.
    const DeviceRecord current = Camera("192.168.1.20", 1);
    // The list holds the edited camera itself, .40 twice, and camera 1 again at .21. A proposed
    // address of .20 or .21 must therefore not be reported as a clash with itself, and .40 must be
    // reported once, not twice.
    const std::vector<DeviceRecord> cameras = {current, Camera("192.168.1.30", 2), Camera("192.168.1.40", 3),
                                               Camera("192.168.1.40", 3), Camera("192.168.1.21", 1)};
    // Starting from a copy keeps the MAC, so only the fields set from the case differ from the
    // current record.
    DeviceRecord proposed = current;
    PutFieldText(proposed.szIP, c.ip);
    PutFieldText(proposed.szMask, c.mask);
    PutFieldText(proposed.szGateway, c.gateway);
    proposed.byDhcp = c.dhcp;
    proposed.nHttpPort = c.port;

    // The computer's two adapter addresses are passed as the list that AddressUsedByComputer is
    // checked against.
    const std::vector<SettingFinding> findings =
        CheckCameraSettings(current, proposed, cameras, {"192.168.1.5", "10.0.0.5"});
    // Splitting findings into two vectors makes a failure show whether the problem kinds or their
    // details differ.
    std::vector<SettingProblem> problems;
    std::vector<std::string> details;
    for (const SettingFinding& f : findings) {
        problems.push_back(f.problem);
        details.push_back(f.detail);
    }
    EXPECT_EQ(problems, c.problems);
    EXPECT_EQ(details, c.details);
}

using P = SettingProblem;
INSTANTIATE_TEST_SUITE_P(
    Table, SettingChecks,
    testing::Values(
        ChecksCase{"Unchanged", "192.168.1.20", "255.255.255.0", "192.168.1.1", 0, 80, {}, {}},
        ChecksCase{"FreeAddress", "192.168.1.99", "255.255.255.0", "192.168.1.1", 0, 8080, {}, {}},
        // The same camera listed under another address is no conflict.
        ChecksCase{"OwnOtherRow", "192.168.1.21", "255.255.255.0", "192.168.1.1", 0, 80, {}, {}},
        ChecksCase{"OtherCamera", "192.168.1.30", "255.255.255.0", "192.168.1.1", 0, 80,
                   {P::AddressUsedByCamera}, {"02:56:53:00:00:02"}},
        ChecksCase{"OtherCameraListedTwice", "192.168.1.40", "255.255.255.0", "192.168.1.1", 0, 80,
                   {P::AddressUsedByCamera}, {"02:56:53:00:00:03"}},
        ChecksCase{"Computer", "192.168.1.5", "255.255.255.0", "192.168.1.1", 0, 80,
                   {P::AddressUsedByComputer}, {"192.168.1.5"}},
        ChecksCase{"ComputersOtherAdapter", "10.0.0.5", "255.0.0.0", "10.0.0.1", 0, 80,
                   {P::AddressUsedByComputer}, {"10.0.0.5"}},
        ChecksCase{"GatewayElsewhere", "192.168.2.20", "255.255.255.0", "192.168.1.1", 0, 80,
                   {P::OutsideGatewaySubnet}, {"192.168.1.1"}},
        ChecksCase{"WiderMaskReachesGateway", "192.168.2.20", "255.255.0.0", "192.168.1.1", 0, 80, {}, {}},
        ChecksCase{"NoGateway", "172.16.0.9", "255.255.0.0", "", 0, 80, {}, {}},
        ChecksCase{"GatewayNotAnAddress", "192.168.1.99", "255.255.255.0", "192.168.1", 0, 80,
                   {P::OutsideGatewaySubnet}, {"192.168.1"}},
        ChecksCase{"MaskWithHole", "192.168.1.99", "255.0.255.0", "192.168.1.1", 0, 80,
                   {P::MaskNotContiguous}, {"255.0.255.0"}},
        ChecksCase{"MaskZero", "192.168.1.99", "0.0.0.0", "192.168.1.1", 0, 80, {P::MaskNotContiguous}, {"0.0.0.0"}},
        // A host route or a point-to-point mask leaves the camera alone on its link.
        ChecksCase{"MaskAllOnes", "192.168.1.99", "255.255.255.255", "", 0, 80,
                   {P::MaskLeavesNoHost}, {"255.255.255.255"}},
        ChecksCase{"MaskSlash31", "192.168.1.99", "255.255.255.254", "", 0, 80,
                   {P::MaskLeavesNoHost}, {"255.255.255.254"}},
        ChecksCase{"MaskSlash30", "192.168.1.98", "255.255.255.252", "192.168.1.97", 0, 80, {}, {}},
        // Addresses that cut the camera off: its subnet's own and broadcast
        // addresses, by the new mask, and the blocks no host may have.
        ChecksCase{"SubnetBroadcast", "192.168.1.255", "255.255.255.0", "192.168.1.1", 0, 80,
                   {P::AddressIsBroadcast}, {"192.168.1.255"}},
        ChecksCase{"SubnetNetwork", "192.168.1.0", "255.255.255.0", "192.168.1.1", 0, 80,
                   {P::AddressIsNetwork}, {"192.168.1.0"}},
        ChecksCase{"BroadcastOfNarrowMask", "192.168.1.127", "255.255.255.128", "192.168.1.1", 0, 80,
                   {P::AddressIsBroadcast}, {"192.168.1.127"}},
        ChecksCase{"Dot255InWideMask", "192.168.1.255", "255.255.0.0", "192.168.1.1", 0, 80, {}, {}},
        ChecksCase{"ZeroNetwork", "0.0.0.0", "255.0.0.0", "", 0, 80,
                   {P::AddressReserved, P::AddressIsNetwork}, {"0.0.0.0", "0.0.0.0"}},
        ChecksCase{"ZeroNetworkHost", "0.1.2.3", "255.0.0.0", "", 0, 80, {P::AddressReserved}, {"0.1.2.3"}},
        ChecksCase{"Loopback", "127.0.0.9", "255.0.0.0", "", 0, 80, {P::AddressReserved}, {"127.0.0.9"}},
        ChecksCase{"Multicast", "224.0.0.9", "255.255.255.0", "", 0, 80, {P::AddressReserved}, {"224.0.0.9"}},
        ChecksCase{"ReservedBlock", "240.1.1.1", "255.255.255.0", "", 0, 80, {P::AddressReserved}, {"240.1.1.1"}},
        ChecksCase{"LimitedBroadcast", "255.255.255.255", "255.255.255.0", "", 0, 80,
                   {P::AddressReserved, P::AddressIsBroadcast}, {"255.255.255.255", "255.255.255.255"}},
        // Cameras without a DHCP answer live in the link-local block.
        ChecksCase{"LinkLocal", "169.254.7.8", "255.255.0.0", "", 0, 80, {}, {}},
        ChecksCase{"GatewayIsAddress", "192.168.1.99", "255.255.255.0", "192.168.1.99", 0, 80,
                   {P::GatewayIsAddress}, {"192.168.1.99"}},
        ChecksCase{"MaskNotAnAddress", "192.168.1.99", "255.255.255.256", "192.168.1.1", 0, 80,
                   {P::MaskNotContiguous}, {"255.255.255.256"}},
        ChecksCase{"AddressNotAnAddress", "192.168.1.999", "255.255.255.0", "192.168.1.1", 0, 80,
                   {P::AddressUnusable}, {"192.168.1.999"}},
        ChecksCase{"EmptyAddress", "", "255.255.255.0", "192.168.1.1", 0, 80, {P::AddressUnusable}, {""}},
        // Several problems at once are all reported.
        ChecksCase{"SeveralAtOnce", "192.168.1.30", "255.255.255.0", "10.0.0.1", 0, 0,
                   {P::AddressUsedByCamera, P::OutsideGatewaySubnet, P::PortOutOfRange},
                   {"02:56:53:00:00:02", "10.0.0.1", "0"}},
        ChecksCase{"PortZero", "192.168.1.20", "255.255.255.0", "192.168.1.1", 0, 0, {P::PortOutOfRange}, {"0"}},
        // A DHCP camera takes its address from the DHCP server: the fields it
        // carries do not matter.
        ChecksCase{"DhcpIgnoresAddresses", "192.168.1.30", "0.255.0.0", "10.0.0.1", 1, 80, {}, {}}),
    [](const testing::TestParamInfo<ChecksCase>& info) { return std::string(info.param.name); });

// A change that leaves the address settings alone (a new name, say) is not
// refused for a conflict the camera already had.
TEST(SettingChecksScope, ExistingConflictDoesNotBlockOtherChanges)
{
    const DeviceRecord current = Camera("192.168.1.30", 1, "255.255.255.0", "10.0.0.1");
    const std::vector<DeviceRecord> cameras = {current, Camera("192.168.1.30", 2)};
    // Only the name and port change, and 8080 is a valid port, so the existing clashes are not
    // reported.
    DeviceRecord renamed = current;
    PutFieldText(renamed.szName, "Gate north");
    renamed.nHttpPort = 8080;
    EXPECT_TRUE(CheckCameraSettings(current, renamed, cameras, {}).empty());

    // Leaving DHCP for a fixed address is an address change.
    DeviceRecord dhcp = current;
    // Here the DHCP record is the current one and the fixed record is the proposal. That counts as
    // an address change, so both existing problems (camera 2's address and the outside gateway)
    // are reported, giving 2.
    dhcp.byDhcp = 1;
    EXPECT_EQ(CheckCameraSettings(dhcp, current, cameras, {}).size(), 2u);
}

// Simulated networks live on loopback addresses: there, and only there,
// loopback addresses are what the cameras have.
TEST(SettingChecksScope, LoopbackAllowedOnlyFromALoopbackAdapter)
{
    const DeviceRecord current = Camera("127.0.1.1", 1, "255.0.0.0", "127.0.0.1");
    DeviceRecord moved = current;
    PutFieldText(moved.szIP, "127.0.1.77");
    EXPECT_TRUE(CheckCameraSettings(current, moved, {current}, {"127.0.0.1"}, "127.0.0.1").empty());
    // The same move seen from a non-loopback adapter yields exactly one finding, AddressReserved.
    const std::vector<SettingFinding> findings =
        CheckCameraSettings(current, moved, {current}, {"192.168.1.5"}, "192.168.1.5");
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].problem, P::AddressReserved);
}

TEST(SettingChecksText, EveryProblemHasANameAndASentence)
{
    // The loop covers the eleven problems listed here; a SettingProblem value not added to this
    // list is not checked.
    for (P problem : {P::AddressUnusable, P::AddressUsedByCamera, P::AddressUsedByComputer, P::MaskNotContiguous,
                      P::OutsideGatewaySubnet, P::PortOutOfRange, P::AddressReserved, P::AddressIsNetwork,
                      P::AddressIsBroadcast, P::MaskLeavesNoHost, P::GatewayIsAddress}) {
        EXPECT_NE(SettingProblemName(problem), "unknown");
        // The detail "x" must appear in the sentence, so every problem's text embeds its detail.
        EXPECT_NE(SettingFindingText({problem, "x"}).find('x'), std::string::npos);
    }
}

TEST(SettingChecksText, WarningListsEachFindingInTheInterfaceLanguageThenAsks)
{
    const std::vector<SettingFinding> findings = {{P::AddressUsedByCamera, "02:56:53:00:00:02"},
                                                  {P::OutsideGatewaySubnet, "10.0.0.1"}};
    // Each finding becomes its sentence, a colon and its detail on one line. A blank line then
    // separates the findings from the closing question.
    EXPECT_EQ(SettingWarningMessage(findings),
              "Address used by another camera: 02:56:53:00:00:02\n"
              "The gateway is outside the new subnet: 10.0.0.1\n\n"
              "Send the settings anyway?");
    // The language is process-wide state read by SettingWarningMessage. It is set back to English
    // at the end so later tests in the same run see English texts.
    SetLanguage(LANGUAGE_CHINESE);
    EXPECT_EQ(SettingWarningMessage({{P::MaskNotContiguous, "255.0.255.0"}}),
              "子网掩码无效: 255.0.255.0\n\n仍要发送这些设置吗?");
    SetLanguage(LANGUAGE_ENGLISH);
}

}  // namespace
