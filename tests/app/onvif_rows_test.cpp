// SPDX-License-Identifier: GPL-3.0-or-later
// ONVIF cameras among ours: their rows in the camera table, the pairing with
// native cameras, the changes sent to them, and how the export, the conflict
// marks and the setting checks see them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/camera_conflicts.h"
#include "app/camera_table.h"
#include "app/export_list.h"
#include "app/memory_camera_list.h"
#include "app/onvif_change.h"
#include "app/onvif_rows.h"
#include "app/setting_checks.h"

namespace {

// A native camera as a search reply gives it; family 1 shows as mode "T" in the table rows.
DeviceRecord Native(uint8_t macLast, const char* ip)
{
    DeviceRecord r = ClearedRecord();
    r.byMac[0] = 0x02;
    r.byMac[5] = macLast;
    PutFieldText(r.szIP, ip);
    PutFieldText(r.szName, "ours");
    r.nHttpPort = 80;
    r.bSeen = 1;
    r.nFamily = 1;
    return r;
}

// An ONVIF camera as discovery reports it, answering on port 8000 at a device service address
// built from its IP.
onvif::OnvifCamera Onvif(const std::string& endpoint, const std::string& ip, const std::string& name = "Gate")
{
    onvif::OnvifCamera camera;
    camera.endpoint = endpoint;
    camera.name = name;
    camera.ip = ip;
    camera.port = 8000;
    camera.xaddr = "http://" + ip + ":8000/onvif/device_service";
    camera.xaddrs = {camera.xaddr};
    return camera;
}

// Records only the last calls the table makes on its owner, so tests can check whether a device is
// shown and the count label.
class NullOwner final : public ICameraTableOwner {
public:
    void ShowDevice(const DeviceRecord* record) override { shown = record != nullptr; }
    void UpdateCountLabel(int count) override { lastCount = count; }
    bool shown = false;
    int lastCount = -1;
};

// One step of what discovery reports to the table.
struct Step {
    enum Kind { NativeReply, OnvifFound, OnvifLeft, Refresh } kind;
    std::string id;  // the native camera's MAC byte as text, or the endpoint
    std::string ip;
};

struct TableCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> rows;  // "MODE NAME IP PORT" per row, in order
};

class OnvifTableTest : public testing::TestWithParam<TableCase> {};

TEST_P(OnvifTableTest, RowsFollowDiscovery)
{
    MemoryCameraList list;
    NullOwner owner;
    CCameraTable table(list, owner);
    for (const Step& step : GetParam().steps) {
        switch (step.kind) {
        case Step::NativeReply:
            // The step id is the native camera's last MAC byte written as decimal text.
            table.AddOrUpdateDevice(Native(static_cast<uint8_t>(std::stoi(step.id)), step.ip.c_str()));
            break;
        case Step::OnvifFound:
            table.AddOrUpdateOnvif(Onvif(step.id, step.ip));
            break;
        case Step::OnvifLeft:
            table.RemoveOnvif(step.id);
            break;
        case Step::Refresh:
            table.RefreshTable();
            break;
        }
    }
    std::vector<std::string> rows;
    // The first four cells are mode, name, address and port, matching the layout of the expected
    // strings.
    for (const auto& row : list.Rows())
        rows.push_back(row.cells[0] + " " + row.cells[1] + " " + row.cells[2] + " " + row.cells[3]);
    EXPECT_EQ(rows, GetParam().rows);
    // The table's entries are the rows, in the same order.
    ASSERT_EQ(table.Devices().size(), list.Rows().size());
    for (size_t i = 0; i < table.Devices().size(); ++i)
        EXPECT_EQ(FieldText(table.Devices()[i].szIP), list.Rows()[i].cells[2]) << i;
    // The count label must have been updated to the final number of rows.
    EXPECT_EQ(owner.lastCount, static_cast<int>(rows.size()));
}

using S = Step;
// An ONVIF camera gets no row while a native camera at its address is listed, in either order of
// arrival, and gets its row back once two refreshes have aged the native out; ONVIF rows survive
// refreshes. A known endpoint at a new address updates its row in place, two endpoints at one
// address give two rows, and an endpoint of 300 characters gets no row.
INSTANTIATE_TEST_SUITE_P(
    Cases, OnvifTableTest,
    testing::Values(
        TableCase{"Alone", {{S::OnvifFound, "urn:a", "10.0.0.5"}}, {"ONVIF Gate 10.0.0.5 8000"}},
        TableCase{"BesideNative",
                  {{S::NativeReply, "1", "10.0.0.1"}, {S::OnvifFound, "urn:a", "10.0.0.5"}},
                  {"T ours 10.0.0.1 80", "ONVIF Gate 10.0.0.5 8000"}},
        TableCase{"NativeFirstThenSameAddress",
                  {{S::NativeReply, "1", "10.0.0.1"}, {S::OnvifFound, "urn:a", "10.0.0.1"}},
                  {"T ours 10.0.0.1 80"}},
        TableCase{"OnvifFirstThenNativeAtItsAddress",
                  {{S::OnvifFound, "urn:a", "10.0.0.1"}, {S::NativeReply, "1", "10.0.0.1"}},
                  {"T ours 10.0.0.1 80"}},
        TableCase{"Bye", {{S::OnvifFound, "urn:a", "10.0.0.5"}, {S::OnvifLeft, "urn:a", ""}}, {}},
        TableCase{"KeptThroughNativeAgeing",
                  {{S::OnvifFound, "urn:a", "10.0.0.5"}, {S::Refresh, "", ""}, {S::Refresh, "", ""},
                   {S::Refresh, "", ""}},
                  {"ONVIF Gate 10.0.0.5 8000"}},
        TableCase{"NativeAgedOutLeavesOnvifRow",
                  {{S::NativeReply, "1", "10.0.0.1"}, {S::OnvifFound, "urn:a", "10.0.0.1"}, {S::Refresh, "", ""},
                   {S::Refresh, "", ""}},
                  {"ONVIF Gate 10.0.0.1 8000"}},
        TableCase{"MovedIsOneRow",
                  {{S::OnvifFound, "urn:a", "10.0.0.5"}, {S::OnvifFound, "urn:b", "10.0.0.6"},
                   {S::OnvifFound, "urn:a", "10.0.0.9"}},
                  {"ONVIF Gate 10.0.0.9 8000", "ONVIF Gate 10.0.0.6 8000"}},
        TableCase{"TwoEndpointsOneAddress",
                  {{S::OnvifFound, "urn:a", "10.0.0.5"}, {S::OnvifFound, "urn:b", "10.0.0.5"}},
                  {"ONVIF Gate 10.0.0.5 8000", "ONVIF Gate 10.0.0.5 8000"}},
        TableCase{"LeavingRowBetweenOthers",
                  {{S::OnvifFound, "urn:a", "10.0.0.5"}, {S::NativeReply, "1", "10.0.0.1"},
                   {S::OnvifFound, "urn:b", "10.0.0.6"}, {S::OnvifLeft, "urn:a", ""}},
                  {"T ours 10.0.0.1 80", "ONVIF Gate 10.0.0.6 8000"}},
        TableCase{"EndpointTooLong", {{S::OnvifFound, std::string(300, 'u'), "10.0.0.5"}}, {}}),
    [](const testing::TestParamInfo<TableCase>& info) { return std::string(info.param.name); });

// The native camera's entry notes the endpoint of the hidden ONVIF camera at its address, and
// FindOnvif still finds that camera. Removing the selected ONVIF row clears the selection and the
// shown device; ResetTable forgets ONVIF cameras altogether.
TEST(OnvifTable, PairedNativeNotesTheEndpointAndSelectionFollowsTheRow)
{
    MemoryCameraList list;
    NullOwner owner;
    CCameraTable table(list, owner);
    table.AddOrUpdateDevice(Native(1, "10.0.0.1"));
    table.AddOrUpdateOnvif(Onvif("urn:a", "10.0.0.1"));
    table.AddOrUpdateOnvif(Onvif("urn:b", "10.0.0.7"));
    EXPECT_EQ(table.PairedEndpoint(table.Devices()[0]), "urn:a");
    EXPECT_EQ(table.PairedEndpoint(table.Devices()[1]), "");
    ASSERT_NE(table.FindOnvif("urn:a"), nullptr);

    list.Select({1});
    table.OnListClick();
    EXPECT_TRUE(owner.shown);
    EXPECT_EQ(OnvifEndpoint(table.CurrentDevice()), "urn:b");
    table.RemoveOnvif("urn:b");
    EXPECT_FALSE(owner.shown);
    EXPECT_EQ(table.Selected(), -1);
    table.ResetTable();
    EXPECT_EQ(table.FindOnvif("urn:a"), nullptr);
}

// OnvifRecord turns a discovered camera into a table record marked as ONVIF, carrying the
// endpoint, name and port; its mode text is "ONVIF" and its MAC text is empty.
TEST(OnvifRows, RecordCarriesWhatDiscoveryKnows)
{
    const auto record = OnvifRecord(Onvif("urn:uuid:1", "10.0.0.5", "Lobby"));
    ASSERT_TRUE(record);
    EXPECT_TRUE(IsOnvifRecord(*record));
    EXPECT_EQ(OnvifEndpoint(*record), "urn:uuid:1");
    EXPECT_EQ(FieldText(record->szName), "Lobby");
    EXPECT_EQ(record->nHttpPort, 8000);
    EXPECT_EQ(RowModeText(*record), "ONVIF");
    EXPECT_EQ(RowMacText(*record), "");
    EXPECT_FALSE(IsOnvifRecord(Native(1, "10.0.0.1")));
    EXPECT_EQ(OnvifEndpoint(Native(1, "10.0.0.1")), "");
    // A name longer than the field is cut between characters.
    for (const size_t lead : {77u, 78u}) {
        const auto longName =
            OnvifRecord(Onvif("urn:uuid:2", "10.0.0.5", std::string(lead, 'a') + "\xc3\xa9\xc3\xa9"));
        ASSERT_TRUE(longName);
        EXPECT_EQ(FieldText(longName->szName), std::string(lead, 'a') + (lead == 77 ? "\xc3\xa9" : "")) << lead;
    }
}

TEST(OnvifRows, SettingsFillTheRecord)
{
    onvif::NetworkSettings settings;
    settings.interfaces = {{"eth1", "eth1", "", false, false, "", 0}, {"eth0", "eth0", "", true, true, "10.0.0.5", 23}};
    settings.gateways = {"10.0.0.254"};
    settings.dns = {"10.0.0.53", "10.0.0.54", "10.0.0.55"};
    settings.httpPort = 8080;
    const DeviceRecord record = WithOnvifSettings(*OnvifRecord(Onvif("urn:a", "10.0.0.5")), settings);
    EXPECT_EQ(FieldText(record.szMask), "255.255.254.0");
    EXPECT_EQ(FieldText(record.szGateway), "10.0.0.254");
    EXPECT_EQ(FieldText(record.szDns1), "10.0.0.53");
    EXPECT_EQ(FieldText(record.szDns2), "10.0.0.54");
    EXPECT_EQ(record.nHttpPort, 8080);
    EXPECT_EQ(record.byDhcp, 1);
    EXPECT_EQ(OnvifEndpoint(record), "urn:a");
}

struct PrefixCase {
    const char* mask;
    int prefix;
};
class MaskPrefixTest : public testing::TestWithParam<PrefixCase> {};
// MaskPrefix gives the number of leading one bits, and -1 for a mask whose ones are not contiguous
// or that is not four numbers.
TEST_P(MaskPrefixTest, Reads)
{
    EXPECT_EQ(MaskPrefix(GetParam().mask), GetParam().prefix);
}
INSTANTIATE_TEST_SUITE_P(Masks, MaskPrefixTest,
                         testing::Values(PrefixCase{"255.255.255.0", 24}, PrefixCase{"255.255.254.0", 23},
                                         PrefixCase{"255.0.0.0", 8}, PrefixCase{"0.0.0.0", 0},
                                         PrefixCase{"255.255.255.255", 32}, PrefixCase{"255.0.255.0", -1},
                                         PrefixCase{"255.255.255", -1}, PrefixCase{"", -1}));

// The calls a change becomes: "if:IP/PREFIX" or "if:dhcp", "gw:", "dns:A,B", "port:N".
struct PlanCase {
    const char* name;
    void (*edit)(DeviceRecord&);
    std::vector<std::string> calls;
    // False for an edit that PlanOnvifChange must reject, in which case the calls are not checked.
    bool plannable = true;
};

DeviceRecord ReadCamera()
{
    DeviceRecord r = *OnvifRecord(Onvif("urn:a", "10.0.0.5"));
    PutFieldText(r.szMask, "255.255.255.0");
    PutFieldText(r.szGateway, "10.0.0.254");
    PutFieldText(r.szDns1, "10.0.0.53");
    r.byDhcp = 0;
    return r;
}

// Renders a plan in the notation of the cases; a DHCP interface change shows only the mode, and
// every DNS server is followed by a comma.
std::vector<std::string> Calls(const OnvifChangePlan& plan)
{
    std::vector<std::string> calls;
    if (plan.interface && plan.interface->dhcp)
        calls.push_back("if:dhcp");
    else if (plan.interface)
        calls.push_back("if:" + plan.interface->ip + "/" + std::to_string(plan.interface->prefix) + "@" +
                        plan.interface->token);
    if (plan.gateway)
        calls.push_back("gw:" + *plan.gateway);
    if (plan.dns) {
        std::string dns = "dns:";
        for (const std::string& server : *plan.dns)
            dns += server + ",";
        calls.push_back(dns);
    }
    if (plan.httpPort)
        calls.push_back("port:" + std::to_string(*plan.httpPort));
    return calls;
}

class PlanTest : public testing::TestWithParam<PlanCase> {};
// PlanOnvifChange compares the read and proposed records and plans a call only for what differs,
// addressed to the interface token given.
TEST_P(PlanTest, SendsOnlyWhatChanged)
{
    const DeviceRecord current = ReadCamera();
    DeviceRecord proposed = current;
    GetParam().edit(proposed);
    OnvifChangePlan plan;
    ASSERT_EQ(PlanOnvifChange(current, proposed, "eth0", &plan), GetParam().plannable);
    if (GetParam().plannable) {
        EXPECT_EQ(Calls(plan), GetParam().calls);
        EXPECT_EQ(plan.Empty(), GetParam().calls.empty());
    }
}
// A new address or mask each resend the interface with both address and prefix, and a mask that is
// not contiguous cannot be planned. Switching to DHCP sends only the mode, dropping the gateway
// edit made alongside it. A DNS change sends the whole list of servers set.
INSTANTIATE_TEST_SUITE_P(
    Changes, PlanTest,
    testing::Values(
        PlanCase{"Nothing", [](DeviceRecord&) {}, {}},
        PlanCase{"Address", [](DeviceRecord& r) { PutFieldText(r.szIP, "10.0.0.9"); }, {"if:10.0.0.9/24@eth0"}},
        PlanCase{"Mask", [](DeviceRecord& r) { PutFieldText(r.szMask, "255.255.0.0"); }, {"if:10.0.0.5/16@eth0"}},
        PlanCase{"BrokenMask", [](DeviceRecord& r) { PutFieldText(r.szMask, "255.0.255.0"); }, {}, false},
        PlanCase{"ToDhcpSendsOnlyTheMode",
                 [](DeviceRecord& r) {
                     r.byDhcp = 1;
                     PutFieldText(r.szGateway, "10.0.0.1");
                 },
                 {"if:dhcp"}},
        PlanCase{"Gateway", [](DeviceRecord& r) { PutFieldText(r.szGateway, "10.0.0.1"); }, {"gw:10.0.0.1"}},
        PlanCase{"Dns", [](DeviceRecord& r) { PutFieldText(r.szDns2, "10.0.0.54"); }, {"dns:10.0.0.53,10.0.0.54,"}},
        PlanCase{"Port", [](DeviceRecord& r) { r.nHttpPort = 8080; }, {"port:8080"}},
        PlanCase{"Everything",
                 [](DeviceRecord& r) {
                     PutFieldText(r.szIP, "192.168.1.20");
                     PutFieldText(r.szGateway, "192.168.1.1");
                     PutFieldText(r.szDns1, "192.168.1.1");
                     r.nHttpPort = 81;
                 },
                 {"if:192.168.1.20/24@eth0", "gw:192.168.1.1", "dns:192.168.1.1,", "port:81"}}),
    [](const testing::TestParamInfo<PlanCase>& info) { return std::string(info.param.name); });

// What the camera answers after a change, against the change asked for.
struct ReadBackCase {
    const char* name;
    void (*edit)(onvif::NetworkSettings&);
    bool confirmed;
};

onvif::NetworkSettings AsAsked()
{
    onvif::NetworkSettings settings;
    settings.interfaces = {{"eth0", "eth0", "", true, false, "10.0.0.9", 24}};
    settings.gateways = {"10.0.0.254"};
    settings.dns = {"10.0.0.53"};
    settings.httpPort = 8000;
    return settings;
}

class ReadBackTest : public testing::TestWithParam<ReadBackCase> {};
// OnvifChangeConfirmed accepts the answer only if the address, prefix, static mode, gateway and
// port match what was asked. A port of 0 means the camera listed no HTTP port and does not count
// against it, while an answer with no interface never confirms.
TEST_P(ReadBackTest, ConfirmsOnlyTheSettingsAsked)
{
    DeviceRecord proposed = ReadCamera();
    PutFieldText(proposed.szIP, "10.0.0.9");
    onvif::NetworkSettings settings = AsAsked();
    GetParam().edit(settings);
    EXPECT_EQ(OnvifChangeConfirmed(proposed, settings), GetParam().confirmed);
}
INSTANTIATE_TEST_SUITE_P(
    Answers, ReadBackTest,
    testing::Values(
        ReadBackCase{"AsAsked", [](onvif::NetworkSettings&) {}, true},
        ReadBackCase{"OldAddress", [](onvif::NetworkSettings& s) { s.interfaces[0].ip = "10.0.0.5"; }, false},
        ReadBackCase{"OtherPrefix", [](onvif::NetworkSettings& s) { s.interfaces[0].prefix = 16; }, false},
        ReadBackCase{"OnDhcp", [](onvif::NetworkSettings& s) { s.interfaces[0].dhcp = true; }, false},
        ReadBackCase{"OtherGateway", [](onvif::NetworkSettings& s) { s.gateways = {"10.0.0.1"}; }, false},
        ReadBackCase{"OtherPort", [](onvif::NetworkSettings& s) { s.httpPort = 80; }, false},
        ReadBackCase{"NoHttpListed", [](onvif::NetworkSettings& s) { s.httpPort = 0; }, true},
        ReadBackCase{"NoInterface", [](onvif::NetworkSettings& s) { s.interfaces.clear(); }, false}),
    [](const testing::TestParamInfo<ReadBackCase>& info) { return std::string(info.param.name); });

// With a static address the camera must answer at exactly the proposed one, and an empty answer
// never counts; once DHCP is asked for, any answering address confirms, both here and in the
// settings read back.
TEST(OnvifRows, DhcpIsConfirmedWhereverTheCameraAnswers)
{
    DeviceRecord proposed = ReadCamera();
    EXPECT_TRUE(OnvifAnswersAt(proposed, "10.0.0.5"));
    EXPECT_FALSE(OnvifAnswersAt(proposed, "10.0.0.6"));
    EXPECT_FALSE(OnvifAnswersAt(proposed, ""));
    proposed.byDhcp = 1;
    EXPECT_TRUE(OnvifAnswersAt(proposed, "10.0.0.77"));
    onvif::NetworkSettings settings = AsAsked();
    settings.interfaces[0].dhcp = true;
    settings.interfaces[0].ip = "10.0.0.77";
    EXPECT_TRUE(OnvifChangeConfirmed(proposed, settings));
}

TEST(OnvifRows, ExportWritesModeAndNoMac)
{
    const DeviceRecord row = *OnvifRecord(Onvif("urn:a", "10.0.0.5", "Lobby"));
    const std::string line = ExportLine(3, row);
    // An ONVIF row has no MAC, so after the port's 8-wide column the 20-wide MAC column is blank:
    // 8000 takes 4 of 8, leaving 20 + 8 - 4 spaces.
    EXPECT_EQ(line, "3       ONVIF   Lobby               10.0.0.5            8000" + std::string(20 + 8 - 4, ' ') +
                        "\r\n");
}

TEST(OnvifRows, ConflictsOnlyWithTheComputer)
{
    // Two ONVIF cameras share the unknown (zero) MAC; a native camera with
    // an all-zero MAC too: none of that is a conflict of theirs.
    DeviceRecord zeroNative = Native(0, "10.0.0.9");
    zeroNative.byMac[0] = 0;
    const std::vector<DeviceRecord> cameras = {*OnvifRecord(Onvif("urn:a", "10.0.0.5")),
                                               *OnvifRecord(Onvif("urn:b", "10.0.0.6")), zeroNative,
                                               *OnvifRecord(Onvif("urn:c", "10.0.0.100"))};
    const auto found = FindCameraConflicts(cameras, {"10.0.0.100"});
    EXPECT_TRUE(found[0].empty());
    EXPECT_TRUE(found[1].empty());
    EXPECT_TRUE(found[2].empty());
    ASSERT_EQ(found[3].size(), 1u);
    EXPECT_EQ(found[3][0].kind, ConflictKind::Computer);
}

TEST(OnvifRows, MovingOntoAnotherOnvifCameraIsWarned)
{
    const DeviceRecord a = ReadCamera();
    const DeviceRecord b = *OnvifRecord(Onvif("urn:b", "10.0.0.6"));
    DeviceRecord proposed = a;
    PutFieldText(proposed.szIP, "10.0.0.6");
    // Moving camera a onto camera b's address gives exactly one finding, AddressUsedByCamera,
    // whose detail names the clashing address.
    const auto findings = CheckCameraSettings(a, proposed, {a, b}, {"10.0.0.1"}, "10.0.0.1");
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].problem, SettingProblem::AddressUsedByCamera);
    EXPECT_EQ(findings[0].detail, "10.0.0.6");
    // Its own address is not another camera's.
    EXPECT_TRUE(CheckCameraSettings(a, a, {a, b}, {"10.0.0.1"}, "10.0.0.1").empty());
}

}  // namespace
