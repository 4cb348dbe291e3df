// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/camera_table.h"
#include "app/memory_camera_list.h"

namespace {

// A seen camera with MAC bytes 0 and 5 set, a fixed version and the family ClassifyFamily gives
// for that version.
DeviceRecord Camera(uint8_t macLast, const char* ip, const char* name = "cam", uint16_t port = 80)
{
    DeviceRecord r = ClearedRecord();
    r.byMac[0] = 0x02;
    r.byMac[5] = macLast;
    PutFieldText(r.szIP, ip);
    PutFieldText(r.szName, name);
    PutFieldText(r.szVersion, "48.53.210.12");
    r.nHttpPort = port;
    r.bSeen = 1;
    r.nFamily = ClassifyFamily("48.53.210.12");
    return r;
}

// The window's side: what the table told it last, and a hook to act during a call.
class Owner final : public ICameraTableOwner {
public:
    // Keeps only the address of the record shown, nullopt when the table cleared the view, and
    // counts every call.
    void ShowDevice(const DeviceRecord* record) override
    {
        shown = record ? std::optional<std::string>(std::string(FieldText(record->szIP))) : std::nullopt;
        ++showCalls;
    }
    // duringCount runs inside the table's own call, so a test can act while the table is changing.
    void UpdateCountLabel(int count) override
    {
        lastCount = count;
        if (duringCount)
            duringCount();
    }

    std::optional<std::string> shown;  // address of the camera shown, none when cleared
    int showCalls = 0;
    // -1 until the table reports a count.
    int lastCount = -1;
    std::function<void()> duringCount;
};

class CameraTableTest : public testing::Test {
protected:
    // One column's text, top row first; columns are mode, name, address and port, as the first
    // test shows.
    std::vector<std::string> Column(int column)
    {
        std::vector<std::string> cells;
        for (const auto& row : list.Rows())
            cells.push_back(row.cells[static_cast<size_t>(column)]);
        return cells;
    }

    // Selects one row, or none for a negative row, as a click would, then lets the table react.
    void Click(int row)
    {
        list.Select(row < 0 ? std::set<int>{} : std::set<int>{row});
        table.OnListClick();
    }

    MemoryCameraList list;
    Owner owner;
    // Declared after list and owner, so both are built before the table takes references to them.
    CCameraTable table{list, owner};
};

TEST_F(CameraTableTest, RowsShowModeNameAddressAndPort)
{
    table.AddOrUpdateDevice(Camera(1, "10.0.0.1", "Kamera Süd", 8080));
    ASSERT_EQ(list.Rows().size(), 1u);
    // A non-ASCII name reaches the row unchanged.
    EXPECT_EQ(list.Rows()[0].cells, (std::array<std::string, 4>{"C", "Kamera Süd", "10.0.0.1", "8080"}));
    EXPECT_EQ(owner.lastCount, 1);
}

TEST_F(CameraTableTest, TwoRepliesOfOneCameraGiveOneRow)
{
    table.AddOrUpdateDevice(Camera(1, "10.0.0.1"));
    table.AddOrUpdateDevice(Camera(1, "10.0.0.1"));
    EXPECT_EQ(table.Devices().size(), 1u);
    EXPECT_EQ(list.RowCount(), 1);
}

TEST_F(CameraTableTest, OneMacAtTwoAddressesGivesTwoRowsAndTheOldLeavesAtTheSecondRefresh)
{
    table.AddOrUpdateDevice(Camera(1, "10.0.0.1"));
    // Same MAC at another address: a second row, not an update.
    table.AddOrUpdateDevice(Camera(1, "10.0.0.2"));
    EXPECT_EQ(Column(2), (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));

    table.RefreshTable();  // both answered since the last refresh
    table.AddOrUpdateDevice(Camera(1, "10.0.0.2"));
    // The old address stays until a refresh finds it unanswered since the previous one.
    EXPECT_EQ(list.RowCount(), 2);
    table.RefreshTable();
    EXPECT_EQ(Column(2), (std::vector<std::string>{"10.0.0.2"}));
    EXPECT_EQ(owner.lastCount, 1);
}

TEST_F(CameraTableTest, RenamedCameraKeepsItsRowAndOnlyThatRowIsRewritten)
{
    table.AddOrUpdateDevice(Camera(1, "10.0.0.1", "one"));
    table.AddOrUpdateDevice(Camera(2, "10.0.0.2", "two"));
    table.AddOrUpdateDevice(Camera(3, "10.0.0.3", "three"));
    // Insertions counts rows written into the list; after the refresh only the renamed row adds
    // one.
    const int inserted = list.Insertions();

    table.AddOrUpdateDevice(Camera(1, "10.0.0.1", "one"));
    table.AddOrUpdateDevice(Camera(2, "10.0.0.2", "renamed", 81));
    table.AddOrUpdateDevice(Camera(3, "10.0.0.3", "three"));
    EXPECT_EQ(Column(1)[1], "two") << "the name changes at the refresh, not before";
    table.RefreshTable();
    EXPECT_EQ(Column(1), (std::vector<std::string>{"one", "renamed", "three"}));
    EXPECT_EQ(Column(3)[1], "81");
    EXPECT_EQ(list.Insertions(), inserted + 1) << "unchanged rows must not be rewritten";
}

TEST_F(CameraTableTest, SelectionFollowsItsCameraWhenAnEarlierRowLeaves)
{
    for (uint8_t i = 1; i <= 3; ++i)
        table.AddOrUpdateDevice(Camera(i, ("10.0.0." + std::to_string(i)).c_str()));
    // Row 2 holds camera 3 at 10.0.0.3.
    Click(2);
    ASSERT_EQ(owner.shown, "10.0.0.3");
    table.RefreshTable();
    table.AddOrUpdateDevice(Camera(2, "10.0.0.2"));
    table.AddOrUpdateDevice(Camera(3, "10.0.0.3"));
    const int shows = owner.showCalls;
    table.RefreshTable();  // camera 1 (row 0) is gone

    // Camera 1 at row 0 left, so the selection moved up to row 1 with its camera.
    EXPECT_EQ(table.Selected(), 1);
    EXPECT_EQ(FieldText(table.Devices()[static_cast<size_t>(table.Selected())].szIP), "10.0.0.3");
    EXPECT_EQ(owner.showCalls, shows) << "the pages keep showing the selected camera";
}

TEST_F(CameraTableTest, LosingTheSelectedCameraClearsTheSelection)
{
    table.AddOrUpdateDevice(Camera(1, "10.0.0.1"));
    table.AddOrUpdateDevice(Camera(2, "10.0.0.2"));
    Click(0);
    table.RefreshTable();
    table.AddOrUpdateDevice(Camera(2, "10.0.0.2"));
    // Camera 1 did not answer since the previous refresh, so it and the selection on it go.
    table.RefreshTable();
    EXPECT_EQ(table.Selected(), -1);
    EXPECT_EQ(owner.shown, std::nullopt);
    EXPECT_EQ(Column(2), (std::vector<std::string>{"10.0.0.2"}));
}

TEST_F(CameraTableTest, RefreshWithNothingAnsweredEmptiesEverything)
{
    table.AddOrUpdateDevice(Camera(1, "10.0.0.1"));
    table.AddOrUpdateDevice(Camera(2, "10.0.0.2"));
    Click(1);
    table.RefreshTable();
    // Two refreshes with no answer in between age every camera out.
    table.RefreshTable();
    EXPECT_TRUE(table.Devices().empty());
    EXPECT_EQ(list.RowCount(), 0);
    EXPECT_EQ(owner.lastCount, 0);
    EXPECT_EQ(owner.shown, std::nullopt);
    // Cameras that answer again are added afresh.
    table.AddOrUpdateDevice(Camera(2, "10.0.0.2"));
    EXPECT_EQ(Column(2), (std::vector<std::string>{"10.0.0.2"}));
}

TEST_F(CameraTableTest, ClickShowsTheLatestRecordOrNothing)
{
    table.AddOrUpdateDevice(Camera(1, "10.0.0.1", "old"));
    table.AddOrUpdateDevice(Camera(1, "10.0.0.1", "new"));
    Click(0);
    // The second reply replaced the record in the same row.
    EXPECT_EQ(FieldText(table.CurrentDevice().szName), "new");
    Click(-1);
    EXPECT_EQ(table.Selected(), -1);
    EXPECT_EQ(owner.shown, std::nullopt);
    // With no selection CurrentDevice gives a record with an empty address.
    EXPECT_EQ(FieldText(table.CurrentDevice().szIP), "");
}

TEST_F(CameraTableTest, ResetEmptiesTableListAndSelection)
{
    table.AddOrUpdateDevice(Camera(1, "10.0.0.1"));
    Click(0);
    table.ResetTable();
    EXPECT_TRUE(table.Devices().empty());
    EXPECT_EQ(list.RowCount(), 0);
    EXPECT_EQ(owner.lastCount, 0);
    EXPECT_EQ(owner.shown, std::nullopt);
    table.AddOrUpdateDevice(Camera(1, "10.0.0.1"));
    EXPECT_EQ(list.RowCount(), 1) << "the index was reset with the table";
}

TEST_F(CameraTableTest, FindCameraByMacAnswersTheFirstEntryOfThatMac)
{
    table.AddOrUpdateDevice(Camera(1, "10.0.0.1", "a", 81));
    table.AddOrUpdateDevice(Camera(1, "10.0.0.2", "b", 82));
    std::string ip;
    uint16_t port = 0;
    // Spaces around the MAC text are accepted; of the two entries with MAC 1 the one added first
    // answers; the result is 1 when found and 0 otherwise.
    ASSERT_EQ(table.FindCameraByMac(" " + MacText(Camera(1, "")) + " ", ip, port), 1);
    EXPECT_EQ(ip, "10.0.0.1");
    EXPECT_EQ(port, 81);
    EXPECT_EQ(table.FindCameraByMac(MacText(Camera(9, "")), ip, port), 0);
}

// While the table changes, a lookup answers not found, and a reply is dropped.
TEST_F(CameraTableTest, BusyTableDropsRepliesAndAnswersLookupsNotFound)
{
    table.AddOrUpdateDevice(Camera(1, "10.0.0.1"));
    int found = -1;
    // Runs inside RefreshTable through UpdateCountLabel; clearing itself first makes it run once,
    // even if the nested call reports a count again.
    owner.duringCount = [&] {
        owner.duringCount = nullptr;
        std::string ip;
        uint16_t port = 0;
        found = table.FindCameraByMac(MacText(Camera(1, "")), ip, port);
        table.AddOrUpdateDevice(Camera(7, "10.0.0.7"));
    };
    table.RefreshTable();
    // Camera 1 is in the table, yet the lookup during the refresh answered not found, and camera
    // 7's reply was dropped.
    EXPECT_EQ(found, 0);
    EXPECT_EQ(table.Devices().size(), 1u);
}

// Lookups from another thread while the interface thread merges and ages
// cameras: never a torn or wrong answer.
TEST_F(CameraTableTest, LookupsFromAnotherThreadSeeConsistentEntries)
{
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::thread lookups([&] {
        const std::string mac = MacText(Camera(5, ""));
        while (!stop) {
            std::string ip;
            uint16_t port = 0;
            // A hit must carry camera 5's own address and port 85, never fields from two different
            // writes.
            if (table.FindCameraByMac(mac, ip, port) && (ip != "10.0.0.5" || port != 85))
                ++wrong;
        }
    });
    for (int round = 0; round < 200; ++round) {
        for (uint8_t i = 1; i <= 20; ++i) {
            // Every third round leaves camera 5 out, so it ages out at that refresh and is added
            // back in the next round, and the lookups see it come and go.
            if (round % 3 != 0 || i != 5)
                table.AddOrUpdateDevice(Camera(i, ("10.0.0." + std::to_string(i)).c_str(), "c",
                                               static_cast<uint16_t>(80 + i)));
        }
        table.RefreshTable();
    }
    // Stopped only after all 200 rounds, so the lookups overlap every merge and refresh.
    stop = true;
    lookups.join();
    EXPECT_EQ(wrong, 0);
}

}  // namespace
