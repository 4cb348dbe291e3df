// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "discovery/device_record.h"

namespace {

// One row of the ClassifyFamily table: the version text, the family number ClassifyFamily must
// return for it, and the text ModeText must give for that family.
struct FamilyCase {
    const char* version;
    int family;
    const char* mode;
};

// GoogleTest calls this overload to print a failing parameter, so a failure shows the version and
// the expected family but not the mode text.
void PrintTo(const FamilyCase& c, std::ostream* os)
{
    *os << '"' << c.version << "\" -> " << c.family;
}

class ClassifyFamilyTest : public testing::TestWithParam<FamilyCase> {};

TEST_P(ClassifyFamilyTest, GivesTheFamilyAndModeLetter)
{
    const FamilyCase& c = GetParam();
    EXPECT_EQ(ClassifyFamily(c.version), c.family) << c.version;
    // The mode is taken from the classified family, not from c.family, so a wrong family also
    // shows up here as a wrong mode.
    EXPECT_EQ(ModeText(ClassifyFamily(c.version)), c.mode) << c.version;
}

// The cases after the well-formed versions cover malformed input: an empty string, a bare number,
// a trailing dot, an empty component, spaces around numbers, a minus sign, letters, and a
// component too long to fit an int; each must still map to a family and never fail.
INSTANTIATE_TEST_SUITE_P(Versions, ClassifyFamilyTest,
                         testing::Values(FamilyCase{"48.53.210.12", 3, "C"}, FamilyCase{"48.2.20.5", 1, "T"},
                                         FamilyCase{"48.10.15.1", 2, "F"}, FamilyCase{"48.10.20.1", 4, "G"},
                                         FamilyCase{"48.10.40.1", 5, "Other"}, FamilyCase{"1.6.3", 1, "T"},
                                         FamilyCase{"1.7.3", 5, "Other"}, FamilyCase{"1..3.4", 1, "T"},
                                         FamilyCase{"12", 5, "Other"}, FamilyCase{"", 5, "Other"},
                                         FamilyCase{"1.", 5, "Other"}, FamilyCase{"1.9", 5, "Other"},
                                         FamilyCase{"9. 10 . 19 .0", 2, "F"}, FamilyCase{"9.-3.60.0", 3, "C"},
                                         FamilyCase{"9.x.10.0", 1, "T"}, FamilyCase{"9.4.60x.0", 3, "C"},
                                         FamilyCase{"9.4.99999999999.0", 3, "C"}));

// Family 5 is what the table above expects for unrecognised versions, and 0 and -1 lie outside the
// families the table produces; all three give "Other".
TEST(ModeText, OnlyTheFourKnownFamiliesHaveLetters)
{
    EXPECT_EQ(ModeText(0), "Other");
    EXPECT_EQ(ModeText(5), "Other");
    EXPECT_EQ(ModeText(-1), "Other");
}

TEST(MacText, IsUpperCaseHexWithColons)
{
    DeviceRecord r = ClearedRecord();
    const uint8_t mac[6] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
    std::memcpy(r.byMac, mac, 6);
    EXPECT_EQ(MacText(r), "00:1A:2B:3C:4D:5E");
    std::memset(r.byMac, 0xFF, 6);
    EXPECT_EQ(MacText(r), "FF:FF:FF:FF:FF:FF");
}

// A camera that fills a text field to the brim must not make us read the
// next field as part of it.
TEST(ParseMacText, ReadsSixHexBytesAndRefusesTheRest)
{
    uint8_t mac[6] = {9, 9, 9, 9, 9, 9};
    ASSERT_TRUE(ParseMacText("02:1a:2B:3c:4D:ff", mac));
    EXPECT_EQ(std::vector<uint8_t>(mac, mac + 6), (std::vector<uint8_t>{0x02, 0x1A, 0x2B, 0x3C, 0x4D, 0xFF}));
    ASSERT_TRUE(ParseMacText("00-00-00-00-00-01", mac));
    EXPECT_EQ(mac[5], 1);
    for (const char* bad : {"", "02:1a:2b:3c:4d", "02:1a:2b:3c:4d:ff:", "02:1a:2b:3c:4d:fg", "021a2b3c4dff",
                            "02:1a:2b:3c:4d.ff", " 2:1a:2b:3c:4d:ff"}) {
        EXPECT_FALSE(ParseMacText(bad, mac)) << bad;
        // The last parse that succeeded left mac[5] at 1, so this checks that a refused text
        // leaves the output buffer unchanged.
        EXPECT_EQ(mac[5], 1) << bad;
    }
}

TEST(FieldText, StopsAtTheEndOfAnUnterminatedField)
{
    DeviceRecord r = ClearedRecord();
    // Every field is filled to its full size with no terminator, so FieldText must stop at the
    // field's size: 80 bytes for szName, 32 for szVersion and 32 for extra, which DdnsPassword
    // reads.
    std::memset(r.szName, 'N', sizeof r.szName);
    std::memset(r.szVersion, 'V', sizeof r.szVersion);
    std::memset(r.extra, 'X', sizeof r.extra);
    EXPECT_EQ(FieldText(r.szName), std::string(80, 'N'));
    EXPECT_EQ(FieldText(r.szVersion), std::string(32, 'V'));
    EXPECT_EQ(DdnsPassword(r), std::string(32, 'X'));
    std::memset(r.szPassword, 'P', sizeof r.szPassword);
    // A non-zero byReserved1 would appear as a 33rd character if FieldText read past the 32-byte
    // szPassword.
    r.byReserved1 = 'R';
    EXPECT_EQ(FieldText(r.szPassword), std::string(32, 'P'));
}

TEST(PutFieldText, ClearsTheFieldAndRefusesWhatDoesNotFit)
{
    DeviceRecord r = ClearedRecord();
    // The '#' fill shows that PutFieldText zeroes the whole field after the text, not just the one
    // terminator byte.
    std::memset(r.szIP, '#', sizeof r.szIP);
    ASSERT_TRUE(PutFieldText(r.szIP, "10.0.0.1"));
    EXPECT_EQ(FieldText(r.szIP), "10.0.0.1");
    for (size_t i = 8; i < sizeof r.szIP; ++i)
        EXPECT_EQ(r.szIP[i], '\0') << i;

    ASSERT_TRUE(PutFieldText(r.szIP, "255.255.255.255"));  // 15 characters and the terminator
    // Sixteen characters plus a terminator do not fit the 16-byte szIP, so the call is refused and
    // the earlier value stays.
    EXPECT_FALSE(PutFieldText(r.szIP, "255.255.255.2555"));
    EXPECT_EQ(FieldText(r.szIP), "255.255.255.255");
    // A text with an embedded NUL could not be read back whole by FieldText, so it is refused.
    EXPECT_FALSE(PutFieldText(r.szIP, std::string_view("1\0002", 3)));
    // szMask was never written by the test, so it must still be zero after all the refused writes.
    EXPECT_EQ(r.szMask[0], '\0');
}

TEST(DeviceRecord, ClearedRecordIsAllZero)
{
    const DeviceRecord r = ClearedRecord();
    // The record is read as raw bytes, so any padding between fields must be zero as well, not
    // only the named members.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&r);
    for (size_t i = 0; i < sizeof r; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
}

}  // namespace
