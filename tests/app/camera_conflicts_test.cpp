// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/camera_conflicts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A record holding only an address and the MAC 02 56 53 00 00 lastMacByte on top of ClearedRecord.
DeviceRecord Camera(const char* ip, uint8_t lastMacByte)
{
    DeviceRecord record = ClearedRecord();
    PutFieldText(record.szIP, ip);
    const uint8_t mac[6] = {0x02, 0x56, 0x53, 0x00, 0x00, lastMacByte};
    std::copy(mac, mac + 6, record.byMac);
    return record;
}

// The text MacText gives for a camera with that last MAC byte, used to spell expected conflicts.
std::string Mac(uint8_t lastMacByte)
{
    return MacText(Camera("", lastMacByte));
}

struct ConflictCase {
    const char* name;
    std::vector<DeviceRecord> cameras;
    std::vector<std::string> computer;
    // One list of conflicts per camera, in the order of cameras.
    std::vector<std::vector<CameraConflict>> expected;
};

// Lets gtest print a case by its name rather than by its bytes.
void PrintTo(const ConflictCase& c, std::ostream* os)
{
    *os << c.name;
}

class CameraConflictsTest : public testing::TestWithParam<ConflictCase> {};

TEST_P(CameraConflictsTest, NamesTheOtherParty)
{
    const ConflictCase& c = GetParam();
    // Each conflict names the other party: a MAC conflict gives the shared MAC and the other
    // address, an address conflict the other camera's MAC and the shared address, a computer
    // conflict an empty MAC and the computer's address.
    EXPECT_EQ(FindCameraConflicts(c.cameras, c.computer), c.expected);
}

const std::string kComputer = "192.168.1.5";

// In the three-MACs case the third camera (MAC 3 at .20) lists its MAC conflict with .30 before
// its two address conflicts, and the fourth (MAC 3 at .30) has only the MAC conflict; empty
// addresses, the computer's included, raise none.
INSTANTIATE_TEST_SUITE_P(
    Cases, CameraConflictsTest,
    testing::Values(
        ConflictCase{"distinct cameras", {Camera("192.168.1.20", 1), Camera("192.168.1.21", 2)}, {kComputer}, {{}, {}}},
        ConflictCase{"one MAC at two addresses",
                     {Camera("192.168.1.20", 1), Camera("192.168.1.21", 1), Camera("192.168.1.22", 2)},
                     {},
                     {{{ConflictKind::Mac, Mac(1), "192.168.1.21"}}, {{ConflictKind::Mac, Mac(1), "192.168.1.20"}}, {}}},
        ConflictCase{"one address with two MACs",
                     {Camera("192.168.1.20", 1), Camera("192.168.1.20", 2)},
                     {},
                     {{{ConflictKind::Ip, Mac(2), "192.168.1.20"}}, {{ConflictKind::Ip, Mac(1), "192.168.1.20"}}}},
        ConflictCase{"a camera on the computer's address",
                     {Camera(kComputer.c_str(), 1), Camera("192.168.1.21", 2)},
                     {"10.0.0.1", kComputer},
                     {{{ConflictKind::Computer, "", kComputer}}, {}}},
        ConflictCase{"three MACs on one address, one of them also elsewhere",
                     {Camera("192.168.1.20", 1), Camera("192.168.1.20", 2), Camera("192.168.1.20", 3),
                      Camera("192.168.1.30", 3)},
                     {},
                     {{{ConflictKind::Ip, Mac(2), "192.168.1.20"}, {ConflictKind::Ip, Mac(3), "192.168.1.20"}},
                      {{ConflictKind::Ip, Mac(1), "192.168.1.20"}, {ConflictKind::Ip, Mac(3), "192.168.1.20"}},
                      {{ConflictKind::Mac, Mac(3), "192.168.1.30"},
                       {ConflictKind::Ip, Mac(1), "192.168.1.20"},
                       {ConflictKind::Ip, Mac(2), "192.168.1.20"}},
                      {{ConflictKind::Mac, Mac(3), "192.168.1.20"}}}},
        ConflictCase{"cameras without an address are no address conflict",
                     {Camera("", 1), Camera("", 2)},
                     {""},
                     {{}, {}}}),
    [](const testing::TestParamInfo<ConflictCase>& info) {
        // gtest parameter names may hold only letters, digits and underscores, so spaces and
        // apostrophes become '_'.
        std::string name = info.param.name;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

// Each kind must map to exactly this lower-case text.
TEST(CameraConflictsTest, KindNamesAreStable)
{
    EXPECT_EQ(ConflictKindName(ConflictKind::Mac), "mac");
    EXPECT_EQ(ConflictKindName(ConflictKind::Ip), "ip");
    EXPECT_EQ(ConflictKindName(ConflictKind::Computer), "computer");
}

}  // namespace
