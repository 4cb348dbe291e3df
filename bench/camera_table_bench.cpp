// SPDX-License-Identifier: GPL-3.0-or-later
// One discovery round on a table of 5000 cameras: every camera replies once,
// then the list is refreshed. Measured on the in-memory list, beside a table
// that finds each camera by comparing formatted MAC texts over the whole
// table, in the same run. Figures are printed, never asserted.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/camera_table.h"
#include "app/memory_camera_list.h"

namespace {

using Clock = std::chrono::steady_clock;
// Bytes 4 and 5 of the MAC hold the high and low byte of the index, so every camera here gets its
// own MAC. The address takes i / 250 and i % 250, so camera 4999 is 10.19.249.1.
constexpr int kCameras = 5000;

// Both callbacks do nothing, so the timings hold only the table's own work.
class NoWindow final : public ICameraTableOwner {
public:
    void ShowDevice(const DeviceRecord*) override {}
    void UpdateCountLabel(int) override {}
};

// Each record stands for one reply, already marked seen, so a refresh after a full round removes
// nothing.
std::vector<DeviceRecord> Replies()
{
    std::vector<DeviceRecord> replies;
    for (int i = 0; i < kCameras; ++i) {
        DeviceRecord r = ClearedRecord();
        r.byMac[0] = 0x02;
        r.byMac[4] = static_cast<uint8_t>(i >> 8);
        r.byMac[5] = static_cast<uint8_t>(i);
        const std::string ip = "10." + std::to_string(i / 250) + "." + std::to_string(i % 250) + ".1";
        PutFieldText(r.szIP, ip);
        PutFieldText(r.szName, ("Camera " + std::to_string(i)).c_str());
        PutFieldText(r.szVersion, "48.53.210.12");
        r.nFamily = 3;
        r.nHttpPort = 80;
        r.bSeen = 1;
        replies.push_back(r);
    }
    return replies;
}

// The table that looks each reply up by formatting and comparing the MAC text
// of every entry.
class LinearTable {
public:
    // Formats the MAC text of each entry it passes, and matches on MAC text and IP text together.
    // A reply is found halfway down on average, so a round of 5000 replies formats about 12.5
    // million MAC texts.
    void AddOrUpdate(const DeviceRecord& record)
    {
        const std::string mac = MacText(record);
        for (DeviceRecord& entry : m_entries) {
            if (MacText(entry) == mac && FieldText(entry.szIP) == FieldText(record.szIP)) {
                entry = record;
                return;
            }
        }
        m_entries.push_back(record);
    }

    // Drops entries not seen since the last refresh and clears the mark on the rest, so the next
    // round must see each one again.
    void Refresh()
    {
        for (size_t i = 0; i < m_entries.size();) {
            if (!m_entries[i].bSeen) {
                // The index does not advance, because the next entry has just moved into slot i.
                m_entries.erase(m_entries.begin() + static_cast<long>(i));
                continue;
            }
            m_entries[i++].bSeen = 0;
        }
    }

private:
    std::vector<DeviceRecord> m_entries;
};

double Millis(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main()
{
    const std::vector<DeviceRecord> replies = Replies();

    MemoryCameraList list;
    NoWindow window;
    CCameraTable table(list, window);
    // Every row is new in this first round, so it is timed apart from the update rounds that
    // follow.
    auto start = Clock::now();
    for (const DeviceRecord& reply : replies)
        table.AddOrUpdateDevice(reply);
    table.RefreshTable();
    const double first = Millis(Clock::now() - start);

    std::vector<double> rounds;
    for (int round = 0; round < 20; ++round) {
        start = Clock::now();
        for (const DeviceRecord& reply : replies)
            table.AddOrUpdateDevice(reply);
        table.RefreshTable();
        rounds.push_back(Millis(Clock::now() - start));
    }
    // After sorting, index 10 of the 20 rounds is the median and the last one is the worst.
    std::sort(rounds.begin(), rounds.end());

    LinearTable linear;
    // This untimed round fills the table, so the timed round below only updates existing entries,
    // as the CCameraTable rounds do.
    for (const DeviceRecord& reply : replies)
        linear.AddOrUpdate(reply);
    linear.Refresh();
    start = Clock::now();
    for (const DeviceRecord& reply : replies)
        linear.AddOrUpdate(reply);
    linear.Refresh();
    const double linearRound = Millis(Clock::now() - start);

    std::printf("camera table, %d cameras: a round of one reply each and a refresh takes %.2f ms "
                "(median of 20, worst %.2f ms; first round with every row inserted %.2f ms); "
                "MAC-text scan over the whole table %.0f ms for the same round (%.0fx)\n",
                kCameras, rounds[rounds.size() / 2], rounds.back(), first, linearRound,
                linearRound / rounds[rounds.size() / 2]);
    return 0;
}
