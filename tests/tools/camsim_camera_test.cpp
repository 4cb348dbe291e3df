// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated cameras' default settings and how "key=value" changes them.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "camera_setting.h"
#include "discovery/discovery_codec.h"
#include "sim_camera.h"

namespace camsim {
namespace {

// One camera number, paired with the address, MAC and name its default record must carry.
struct DefaultCase {
    size_t number;
    const char* ip;
    const char* mac;
    const char* name;
};

TEST(CamsimDefaults, AddressMacAndNameFollowTheCameraNumber)
{
    // The rows follow one formula. The address is 127.0.A.B with A = (n-1)/254 + 1 and B =
    // (n-1)%254 + 1, so 5000 gives 4999 = 19*254 + 173, which is 127.0.20.174. The MAC's last two
    // bytes are n in hex (5000 = 0x1388). MAX_CAMERAS, 64770 = 255*254, lands on 127.0.255.254.
    const DefaultCase cases[] = {
        {1, "127.0.1.1", "02:56:53:00:00:01", "Camera 1"},
        {254, "127.0.1.254", "02:56:53:00:00:FE", "Camera 254"},
        {255, "127.0.2.1", "02:56:53:00:00:FF", "Camera 255"},
        {258, "127.0.2.4", "02:56:53:00:01:02", "Camera 258"},
        {5000, "127.0.20.174", "02:56:53:00:13:88", "Camera 5000"},
        {MAX_CAMERAS, "127.0.255.254", "02:56:53:00:FD:02", "Camera 64770"},
    };
    for (const DefaultCase& c : cases) {
        // One test walks every row, so SCOPED_TRACE tags any failure with the camera number.
        SCOPED_TRACE(c.number);
        const SimCamera camera = DefaultCamera(c.number);
        EXPECT_EQ(FieldText(camera.record.szIP), c.ip);
        EXPECT_EQ(MacText(camera.record), c.mac);
        EXPECT_EQ(FieldText(camera.record.szName), c.name);
        // The mask, port, account, empty password and changeable settings are the same for every
        // number.
        EXPECT_EQ(FieldText(camera.record.szMask), "255.0.0.0");
        EXPECT_EQ(camera.record.nHttpPort, 80);
        EXPECT_EQ(FieldText(camera.record.szAccount), "admin");
        EXPECT_EQ(FieldText(camera.record.szPassword), "");
        EXPECT_TRUE(camera.canChangeSettings);
    }
}

TEST(CamsimDefaults, FiveCamerasShowEveryFamily)
{
    std::set<int> families;
    // Cameras 1 to 5 together must yield each of the family values 1 through 5, so even a
    // five-camera run shows them all.
    for (size_t k = 1; k <= 5; ++k)
        families.insert(ClassifyFamily(FieldText(DefaultCamera(k).record.szVersion)));
    EXPECT_EQ(families, (std::set<int>{1, 2, 3, 4, 5}));
}

TEST(CamsimDefaults, ReservedBytesAreNonZeroAndDifferBetweenCameras)
{
    const SimCamera one = DefaultCamera(1);
    const SimCamera two = DefaultCamera(2);
    // Gathers the bytes the test treats as reserved: the single byReserved1 byte, all of
    // byReserved2, and extra up to DDNS_PASSWORD_OFFSET. The braces make a one-element vector
    // holding byReserved1's value.
    auto reserved = [](const DeviceRecord& r) {
        std::vector<uint8_t> bytes{r.byReserved1};
        bytes.insert(bytes.end(), r.byReserved2, r.byReserved2 + sizeof r.byReserved2);
        bytes.insert(bytes.end(), r.extra, r.extra + DDNS_PASSWORD_OFFSET);
        return bytes;
    };
    for (uint8_t b : reserved(one.record))
        EXPECT_NE(b, 0);
    EXPECT_NE(reserved(one.record), reserved(two.record));
    // SameReservedBytes must agree with the byte comparison above: true for a record against
    // itself, false across two cameras.
    EXPECT_TRUE(SameReservedBytes(one.record, one.record));
    EXPECT_FALSE(SameReservedBytes(one.record, two.record));
}

// One setting as typed, key and raw value, and whether ApplyCameraSetting must take it.
struct SettingCase {
    const char* key;
    std::string value;
    bool accepted;
};

// gtest finds this PrintTo by argument lookup, so a failing case is shown as key=value instead of
// raw bytes.
void PrintTo(const SettingCase& c, std::ostream* os)
{
    *os << c.key << "=" << c.value;
}

class CamsimSetting : public testing::TestWithParam<SettingCase> {};

TEST_P(CamsimSetting, FitsOrLeavesTheCameraUntouched)
{
    const SettingCase& c = GetParam();
    SimCamera camera = DefaultCamera(3);
    const SimCamera before = camera;
    std::string why;
    // The reason string must be filled exactly when the value is refused and left empty when it is
    // accepted.
    EXPECT_EQ(ApplyCameraSetting(camera, c.key, c.value, &why), c.accepted) << why;
    if (c.accepted) {
        EXPECT_TRUE(why.empty());
    } else {
        EXPECT_FALSE(why.empty());
        // A refused value must leave the record byte-for-byte as it was and canChangeSettings
        // unchanged, so a partial write is caught.
        EXPECT_EQ(std::memcmp(&camera.record, &before.record, sizeof camera.record), 0);
        EXPECT_EQ(camera.canChangeSettings, before.canChangeSettings);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, CamsimSetting,
    testing::Values(SettingCase{"ip", "127.0.3.3", true}, SettingCase{"ip", "255.255.255.255", true},
                    SettingCase{"ip", "255.255.255.2550", false}, SettingCase{"mask", "255.255.255.0", true},
                    SettingCase{"gateway", "", true}, SettingCase{"dns2", std::string(16, '1'), false},
                    SettingCase{"mac", "0A:0b:0C:0d:0E:0f", true}, SettingCase{"mac", "0a-0b-0c-0d-0e-0f", true},
                    SettingCase{"mac", "0a:0b:0c:0d:0e", false}, SettingCase{"mac", "0a:0b:0c:0d:0e:0g", false},
                    SettingCase{"port", "0", true}, SettingCase{"port", "65535", true},
                    SettingCase{"port", "65536", false}, SettingCase{"port", "-1", false},
                    SettingCase{"port", "80x", false}, SettingCase{"port", "", false},
                    SettingCase{"uid", std::string(31, 'U'), true}, SettingCase{"uid", std::string(32, 'U'), false},
                    SettingCase{"name", "Caméra Süd 北门", true}, SettingCase{"name", std::string(79, 'n'), true},
                    SettingCase{"name", std::string(80, 'n'), false},
                    SettingCase{"name", std::string("a\0b", 3), false},
                    SettingCase{"version", "48.10.20.1", true}, SettingCase{"dhcp", "yes", true},
                    SettingCase{"dhcp", "maybe", false}, SettingCase{"ddns", std::string(31, 'd'), true},
                    SettingCase{"ddns", std::string(32, 'd'), false}, SettingCase{"user", "root", true},
                    SettingCase{"password", std::string(32, 'p'), false}, SettingCase{"rights", "no", true},
                    SettingCase{"rights", "2", false}, SettingCase{"colour", "red", false}),
    [](const testing::TestParamInfo<SettingCase>& info) {
        // Keys repeat in the table, so the case index is appended to keep each test name unique.
        return std::string(info.param.key) + "_" + std::to_string(info.index);
    });

TEST(CamsimSetting, StoresEachValueWhereTheWireCarriesIt)
{
    SimCamera camera = DefaultCamera(1);
    const struct {
        const char* key;
        const char* value;
    } settings[] = {{"ip", "127.0.7.7"}, {"mac", "02:00:00:00:00:09"}, {"port", "8081"}, {"name", "Hof"},
                    {"dhcp", "1"},       {"ddns", "dyn-secret"},        {"user", "root"}, {"password", "pw"},
                    {"rights", "off"}};
    // Passing nullptr for the reason must work, as the text is not needed here.
    for (const auto& s : settings)
        ASSERT_TRUE(ApplyCameraSetting(camera, s.key, s.value, nullptr)) << s.key;

    const DeviceRecord& r = camera.record;
    EXPECT_EQ(FieldText(r.szIP), "127.0.7.7");
    EXPECT_EQ(MacText(r), "02:00:00:00:00:09");
    EXPECT_EQ(r.nHttpPort, 8081);
    EXPECT_EQ(FieldText(r.szName), "Hof");
    // "dhcp=1" is stored as the byte 1.
    EXPECT_EQ(r.byDhcp, 1);
    EXPECT_EQ(DdnsPassword(r), "dyn-secret");
    EXPECT_EQ(FieldText(r.szAccount), "root");
    EXPECT_EQ(FieldText(r.szPassword), "pw");
    // "rights=off" is what clears canChangeSettings.
    EXPECT_FALSE(camera.canChangeSettings);
    EXPECT_NE(r.extra[0], 0) << "the DDNS password must not disturb the reserved pattern";
}

}  // namespace
}  // namespace camsim
