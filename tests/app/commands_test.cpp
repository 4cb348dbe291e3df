// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/export_list.h"
#include "app/one_key_set.h"

namespace {

// ParseIPv4 is lenient by design: spaces around a part are skipped, a missing part reads as -1, an
// empty or non-numeric part reads as 0, parts past the fourth are ignored, a minus sign is kept,
// and a number too large for int is held at INT_MAX, as the last case shows.
TEST(ParseIPv4, ReadsFourPartsAndMarksMissingOnes)
{
    struct Case {
        const char* text;
        std::array<int, 4> parts;
    };
    const Case cases[] = {
        {"192.168.1.20", {192, 168, 1, 20}},
        {" 10 . 0 .0. 5 ", {10, 0, 0, 5}},
        {"10.0.0", {10, 0, -1, -1}},
        {"10", {-1, -1, -1, -1}},
        {"", {-1, -1, -1, -1}},
        {"1..3.4", {1, 0, 3, 4}},
        {"a.b.c.d", {0, 0, 0, 0}},
        {"1.2.3.4.5", {1, 2, 3, 4}},
        {"-1.2.3.99999999999", {-1, 2, 3, 2147483647}},
    };
    // Streaming the input text after the check puts the failing address into the failure message.
    for (const Case& c : cases)
        EXPECT_EQ(ParseIPv4(c.text), c.parts) << c.text;
}

TEST(OneKeySet, KeepsTheCamerasLastNumberUnlessItCollides)
{
    struct Case {
        const char* computer;
        const char* camera;
        const char* proposed;
    };
    const Case cases[] = {
        {"10.0.0.5", "192.168.1.20", "10.0.0.20"},
        {"192.168.0.5", "192.168.1.5", "192.168.0.6"},
        {"192.168.0.255", "192.168.1.255", "192.168.0.188"},
        {"172.16.4.9", "172.16.4.9", "172.16.4.10"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OneKeySetAddress(c.computer, c.camera), c.proposed) << c.computer << " " << c.camera;
}

// Numbers read leniently from a short or out-of-range address would become
// "10.0.0.-1" or "10.0.0.300" on the camera; such addresses are refused.
TEST(OneKeySet, RefusesAddressesThatAreNotFourNumbersUpTo255)
{
    struct Case {
        const char* computer;
        const char* camera;
        OneKeySetRefusal refusal;
    };
    const Case cases[] = {
        {"10.0.0.5", "1.2.3", OneKeySetRefusal::CameraAddress},
        {"10.0.0.5", "", OneKeySetRefusal::CameraAddress},
        {"10.0.0.5", "1.2.3.300", OneKeySetRefusal::CameraAddress},
        {"10.0.0.5", "1.2.3.99999999999", OneKeySetRefusal::CameraAddress},
        {"10.0.0.5", "1.2.3.4.5", OneKeySetRefusal::CameraAddress},
        {"10.0.0.5", "1.2.3.-4", OneKeySetRefusal::CameraAddress},
        {"10.0.0.5", "1..3.4", OneKeySetRefusal::CameraAddress},
        {"10.0.0.5", "a.b.c.d", OneKeySetRefusal::CameraAddress},
        {"", "192.168.1.20", OneKeySetRefusal::ComputerAddress},
        {"10.0.0", "192.168.1.20", OneKeySetRefusal::ComputerAddress},
        {"10.0.0.256", "192.168.1.20", OneKeySetRefusal::ComputerAddress},
        {"10.0.0.5", " 192.168.1. 20", OneKeySetRefusal::None},
        {"255.255.255.255", "0.0.0.0", OneKeySetRefusal::None},
    };
    // Each case checks that the three entry points agree: CheckOneKeySet gives the refusal,
    // OneKeySetAddress is empty exactly when refused, and ApplyOneKeySet returns false exactly
    // when refused.
    for (const Case& c : cases) {
        AdapterInfo adapter;
        adapter.strIP = c.computer;
        DeviceRecord camera = ClearedRecord();
        PutFieldText(camera.szIP, c.camera);
        EXPECT_EQ(CheckOneKeySet(adapter, camera), c.refusal) << c.computer << " " << c.camera;
        const std::string proposed = OneKeySetAddress(c.computer, c.camera);
        EXPECT_EQ(proposed.empty(), c.refusal != OneKeySetRefusal::None) << c.computer << " " << c.camera;
        // ApplyOneKeySet writes into the record it is given, so a copy is passed and the camera
        // record stays as it was read.
        DeviceRecord request = camera;
        EXPECT_EQ(ApplyOneKeySet(request, OneKeySetConfig(adapter, camera), "admin", ""),
                  c.refusal == OneKeySetRefusal::None)
            << c.computer << " " << c.camera;
    }
}

// The sent record takes the proposed address and the adapter's mask, gateway and DNS values, plus
// the login given; everything else in the camera's record, such as the name, port and reserved
// bytes, must come back unchanged.
TEST(OneKeySet, SendsTheComputersNetworkAndKeepsEveryOtherByte)
{
    AdapterInfo adapter;
    adapter.strIP = "10.0.0.5";
    adapter.strMask = "255.0.0.0";
    adapter.strGateway = "10.0.0.1";
    adapter.strDns1 = "10.0.0.1";
    DeviceRecord camera = ClearedRecord();
    PutFieldText(camera.szIP, "192.168.1.20");
    // The camera's own second DNS is set so the test can see it overwritten by the adapter's empty
    // value rather than kept.
    PutFieldText(camera.szDns2, "8.8.4.4");
    PutFieldText(camera.szName, "Lobby");
    camera.nHttpPort = 8080;
    camera.byReserved1 = 0x5A;
    // Filling the reserved bytes with marker patterns lets the comparison below detect any write
    // to them.
    std::memset(camera.byReserved2, 0xA5, sizeof camera.byReserved2);

    const NetConfig config = OneKeySetConfig(adapter, camera);
    DeviceRecord request = camera;
    // The password with an ampersand, a space and a hash must be stored verbatim, with no
    // escaping.
    ASSERT_TRUE(ApplyOneKeySet(request, config, "admin", "pa&ss #1"));
    EXPECT_EQ(FieldText(request.szIP), "10.0.0.20");
    EXPECT_EQ(FieldText(request.szMask), "255.0.0.0");
    EXPECT_EQ(FieldText(request.szGateway), "10.0.0.1");
    EXPECT_EQ(FieldText(request.szDns1), "10.0.0.1");
    EXPECT_EQ(FieldText(request.szDns2), "") << "an empty adapter value is sent empty";
    EXPECT_EQ(FieldText(request.szAccount), "admin");
    EXPECT_EQ(FieldText(request.szPassword), "pa&ss #1");
    EXPECT_EQ(FieldText(request.szName), "Lobby");
    EXPECT_EQ(request.nHttpPort, 8080);
    // Compares the 24 bytes starting at byReserved1, which the test filled with markers above.
    EXPECT_EQ(std::memcmp(&request.byReserved1, &camera.byReserved1, 24), 0);
}

struct ProposalCase {
    const char* name;
    const char* computer;
    const char* mask;
    const char* camera;
    std::vector<const char*> others;  // addresses of the other listed cameras
    const char* proposed;             // empty: refused
    // Which rule produced the address; None goes with an empty, refused address.
    OneKeySetRule rule;
};

class OneKeySetProposalTest : public testing::TestWithParam<ProposalCase> {};

// The address One Key Set sends is always a free host of the adapter's
// subnet; the usual rule wins whenever its address is one.
TEST_P(OneKeySetProposalTest, ProposesAFreeHostOfTheAdaptersSubnet)
{
    const ProposalCase& c = GetParam();
    AdapterInfo adapter;
    adapter.strIP = c.computer;
    adapter.strMask = c.mask;
    adapter.strGateway = "10.9.9.9";
    DeviceRecord camera = ClearedRecord();
    PutFieldText(camera.szIP, c.camera);
    // Each listed record gets a distinct last MAC byte, 1 for the camera and 2 upward for the
    // others, so no two records share a MAC.
    camera.byMac[5] = 1;
    std::vector<DeviceRecord> cameras = {camera};
    uint8_t mac = 2;
    for (const char* other : c.others) {
        DeviceRecord r = ClearedRecord();
        PutFieldText(r.szIP, other);
        r.byMac[5] = mac++;
        cameras.push_back(r);
    }
    const OneKeySetProposal proposal = ProposeOneKeySet(adapter, camera, cameras, {c.computer, "10.200.0.1"});
    EXPECT_EQ(proposal.config.ip, c.proposed);
    EXPECT_EQ(proposal.rule, c.rule);
    EXPECT_EQ(proposal.config.mask, c.mask);
    // The mask and gateway are passed through from the adapter whatever address is chosen.
    EXPECT_EQ(proposal.config.gateway, "10.9.9.9");
}

using R = OneKeySetRule;
INSTANTIATE_TEST_SUITE_P(
    Table, OneKeySetProposalTest,
    testing::Values(
        ProposalCase{"Usual", "10.0.0.5", "255.0.0.0", "192.168.1.20", {}, "10.0.0.20", R::Usual},
        ProposalCase{"UsualCollisionMovesOn", "192.168.0.5", "255.255.255.0", "192.168.1.5", {}, "192.168.0.6",
                     R::Usual},
        // The camera already there keeps its address.
        ProposalCase{"CameraItselfKeepsItsAddress", "192.168.0.5", "255.255.255.0", "192.168.0.20", {},
                     "192.168.0.20", R::Usual},
        ProposalCase{"BroadcastMovesToNextFree", "192.168.0.5", "255.255.255.0", "192.168.1.255", {}, "192.168.0.1",
                     R::NextFree},
        ProposalCase{"NetworkMovesToNextFree", "192.168.0.5", "255.255.255.0", "192.168.1.0", {}, "192.168.0.1",
                     R::NextFree},
        // Computer and camera both .254: the usual rule gives .255.
        ProposalCase{"Both254", "192.168.0.254", "255.255.255.0", "192.168.1.254", {}, "192.168.0.1", R::NextFree},
        ProposalCase{"TakenByAnotherCamera", "192.168.0.5", "255.255.255.0", "192.168.1.20",
                     {"192.168.0.20", "192.168.0.21"}, "192.168.0.22", R::NextFree},
        ProposalCase{"TakenByTheComputersOtherAdapter", "10.200.0.5", "255.255.0.0", "192.168.0.1", {},
                     "10.200.0.2", R::NextFree},
        // A mask narrower than /24: the usual address lies outside the subnet.
        ProposalCase{"NarrowMaskStaysInSubnet", "192.168.0.130", "255.255.255.128", "192.168.1.20", {},
                     "192.168.0.149", R::NextFree},
        ProposalCase{"WrapsInsideTheSubnet", "192.168.0.5", "255.255.255.248", "192.168.1.6", {"192.168.0.6"},
                     "192.168.0.1", R::NextFree},
        ProposalCase{"FullSubnetRefused", "192.168.0.1", "255.255.255.252", "192.168.1.9", {"192.168.0.2"}, "",
                     R::None},
        ProposalCase{"HostMaskRefused", "192.168.0.1", "255.255.255.255", "192.168.1.9", {}, "", R::None},
        ProposalCase{"LoopbackAdapterMayUseLoopback", "127.0.0.1", "255.0.0.0", "127.0.1.1", {}, "127.0.0.2",
                     R::Usual}),
    [](const testing::TestParamInfo<ProposalCase>& info) { return std::string(info.param.name); });

// A value too long for its field makes ApplyOneKeySet fail and leave the record byte-for-byte
// untouched, instead of storing a truncated value; a 31-character password fits, a 32-character
// one does not.
TEST(OneKeySet, RefusesValuesThatDoNotFitRatherThanCuttingThem)
{
    DeviceRecord camera = ClearedRecord();
    PutFieldText(camera.szIP, "192.168.1.20");
    const DeviceRecord before = camera;
    const NetConfig config{"10.0.0.20", "255.0.0.0", "", "", ""};
    EXPECT_FALSE(ApplyOneKeySet(camera, config, "admin", std::string(32, 'p')));
    EXPECT_FALSE(ApplyOneKeySet(camera, NetConfig{"100.100.100.1000", "", "", "", ""}, "admin", ""));
    EXPECT_EQ(std::memcmp(&camera, &before, sizeof camera), 0);
    EXPECT_TRUE(ApplyOneKeySet(camera, config, "admin", std::string(31, 'p')));
}

// Builds an export row; the family is derived from the version text exactly as for a discovered
// camera, so the mode column reflects ClassifyFamily.
DeviceRecord ExportCamera(uint8_t macLast, const char* ip, const char* name, uint16_t port, const char* version)
{
    DeviceRecord r = ClearedRecord();
    r.byMac[5] = macLast;
    PutFieldText(r.szIP, ip);
    PutFieldText(r.szName, name);
    PutFieldText(r.szVersion, version);
    r.nFamily = ClassifyFamily(version);
    r.nHttpPort = port;
    return r;
}

// Each line holds fixed columns: 8 for the index, 8 for the mode, 20 for the name, 20 for the
// address, 8 for the port and 20 for the MAC, ending in CR LF. Padding counts characters, not
// bytes, so the two-character non-ASCII name gets 18 spaces.
TEST(ExportList, WritesOneFixedWidthLinePerCameraWithCrLf)
{
    const std::vector<DeviceRecord> cameras = {ExportCamera(1, "192.168.1.10", "Gate", 80, "48.53.210.12"),
                                               ExportCamera(2, "192.168.1.11", "北门", 8080, "48.10.40.1")};
    const std::string path = testing::TempDir() + "ipcam.txt";
    ASSERT_TRUE(WriteExportFile(path, cameras));
    // Binary mode keeps the CR LF line ends exactly as written, with no newline translation on
    // read.
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    const std::string expected =
        "1       C       Gate                192.168.1.10        80      00:00:00:00:00:01   \r\n"
        "2       Other   北门                  192.168.1.11        8080    00:00:00:00:00:02   \r\n";
    EXPECT_EQ(content.str(), expected);
    std::remove(path.c_str());
}

TEST(ExportList, LongTextsAreNotCutAndBadBytesAreReplaced)
{
    const DeviceRecord camera = ExportCamera(3, "10.0.0.3", "A name longer than twenty \xff", 80, "1");
    // A name wider than its column is written whole, with no padding and no space before the
    // address, and the invalid 0xFF byte becomes EF BF BD. The literal is split after the escapes
    // because a hex escape would otherwise swallow the following digits of the address.
    EXPECT_EQ(ExportLine(12, camera),
              "12      Other   A name longer than twenty \xEF\xBF\xBD" "10.0.0.3            80      "
              "00:00:00:00:00:03   \r\n");
}

// Any host answering the search names its own camera: a line end in the name
// or address must not split the row or forge another.
TEST(ExportList, ControlCharactersInCameraTextsCannotBreakTheLine)
{
    struct Case {
        const char* name;
        const char* ip;
        const char* shownName;
        const char* shownIp;
    };
    // Every control character becomes one "?", including CR and LF one each; multi-byte control
    // sequences of two or three bytes also become a single "?".
    const Case cases[] = {
        {"A\r\nB", "10.0.0.3", "A??B", "10.0.0.3"},
        {"tab\there", "10.0.0.3\n2", "tab?here", "10.0.0.3?2"},
        {"esc\x1b[2J", "10.0.0.3", "esc?[2J", "10.0.0.3"},
        {"nel\xc2\x85" "csi\xc2\x9b" "del\x7f", "10.0.0.3", "nel?csi?del?", "10.0.0.3"},
        {"ls\xe2\x80\xa8ps\xe2\x80\xa9", "10.0.0.3", "ls?ps?", "10.0.0.3"},
    };
    for (const Case& c : cases) {
        const std::string line = ExportLine(1, ExportCamera(3, c.ip, c.name, 80, "1"));
        // The only CR or LF in the line must be the final pair.
        EXPECT_EQ(line.find_first_of("\r\n"), line.size() - 2) << c.shownName;
        std::string name(c.shownName);
        // Shown texts are ASCII, so padding by bytes here matches the export's 20-character
        // column.
        name.resize(20, ' ');
        std::string ip(c.shownIp);
        ip.resize(20, ' ');
        EXPECT_EQ(line, "1       Other   " + name + ip + "80      00:00:00:00:00:03   \r\n");
    }
}

TEST(ExportList, UnwritablePathFails)
{
    // A path in a directory that does not exist makes the write fail even for an empty list.
    EXPECT_FALSE(WriteExportFile("/nonexistent-dir/ipcam.txt", {}));
}

}  // namespace
