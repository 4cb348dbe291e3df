// SPDX-License-Identifier: GPL-3.0-or-later
// The firmware-information document: normalisation of bare keys and reading
// of the three members, as a table of documents.
#include <gtest/gtest.h>

#include <string>

#include "cgi/json_handle.h"

namespace {

// One document and what ParseFirmwareInfo must make of it; the three expected texts are checked
// only when ok is true, and an empty one means the member was absent.
struct DocumentCase {
    const char* name;
    std::string text;
    bool ok;
    const char* latest;
    const char* server;
    const char* file;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const DocumentCase& c, std::ostream* os)
{
    *os << c.name;
}

class ParseFirmwareInfoTest : public testing::TestWithParam<DocumentCase> {};

TEST_P(ParseFirmwareInfoTest, ReadsMembers)
{
    const DocumentCase& c = GetParam();
    FirmwareInfo info;
    CJsonHandle reader;
    // ASSERT so that a wrong verdict stops the case before the member checks, and a fresh reader
    // per case keeps nothing from an earlier document.
    ASSERT_EQ(reader.ParseFirmwareInfo(c.text, info), c.ok);
    // What a refused document leaves in info is not checked.
    if (!c.ok)
        return;
    EXPECT_EQ(info.strLatestVer, c.latest);
    EXPECT_EQ(info.strDownloadServer, c.server);
    EXPECT_EQ(info.strDownloadFile, c.file);
}

// The last argument names each instance after its case, so case names must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseFirmwareInfoTest,
    testing::Values(
        DocumentCase{"QuotedKeys", R"({"name": "1.2.3", "download_server": "fw.example", "download_file": "/a.bin"})",
                     true, "1.2.3", "fw.example", "/a.bin"},
        DocumentCase{"LineEndsAfterCommas", "{\"name\":\"1.2.3\",\r\n \"download_server\":\"s\",\n\"download_file\":\"f\"}",
                     true, "1.2.3", "s", "f"},
        DocumentCase{"BareKeys", R"({name:"1.2.3", download_server:"s", download_file:"f"})", true, "1.2.3", "s", "f"},
        // The brace used to be taken out after quoting, leaving the key " name".
        DocumentCase{"BareKeyAfterBraceAndBlank", R"({ name: "1.2.3", download_server: "s", download_file: "f" })",
                     true, "1.2.3", "s", "f"},
        DocumentCase{"ColonInValueKept", R"({"name":"1","download_server":"s","download_file":"http://h:8/f.bin"})",
                     true, "1", "s", "http://h:8/f.bin"},
        // Each piece once lost its first '}' wherever it stood.
        DocumentCase{"BraceInsideLastValueKept",
                     R"({"name":"1","download_server":"s","download_file":"/fw/a}b.bin"})", true, "1", "s",
                     "/fw/a}b.bin"},
        DocumentCase{"BracesInsideOtherValuesKept", R"({"name":"1.2}","download_server":"{s}","download_file":"f"})",
                     true, "1.2}", "{s}", "f"},
        DocumentCase{"LineEndAfterTheDocument", "{\"name\":\"1\",\"download_server\":\"s\"}\r\n", true, "1", "s", ""},
        DocumentCase{"MissingMembersAreEmpty", R"({"name":"1.2","other":"x"})", true, "1.2", "", ""},
        DocumentCase{"OneMemberOnly", R"({"name":"1.2.3"})", false, "", "", ""},
        DocumentCase{"Empty", "", false, "", "", ""},
        DocumentCase{"CommaInValueBreaksIt", R"({"name":"1,2","download_server":"s"})", false, "", "", ""},
        DocumentCase{"NotJsonAfterNormalising", R"({"name":1.2.3,"download_server":"s"})", false, "", "", ""},
        DocumentCase{"NumberIsNotAText", R"({"name":12,"download_server":"s"})", false, "", "", ""},
        DocumentCase{"LongPieceDropped", "{\"name\":\"1\",\"x\":\"" + std::string(130, 'x') + "\",\"download_server\":\"s\"}",
                     true, "1", "s", ""},
        DocumentCase{"LongerThan255Refused",
                     "{\"name\":\"1\",\"download_server\":\"s\",\"download_file\":\"" + std::string(210, 'f') + "\"}",
                     false, "", "", ""}),
    [](const testing::TestParamInfo<DocumentCase>& info) { return info.param.name; });

// NormalizeInfoText yields a text that compares with a string and tests false when refused;
// key–value pieces are rebuilt with the blanks between them gone.
TEST(NormalizeInfoTextTest, QuotedDocumentsPassUnchangedApartFromBlanks)
{
    EXPECT_EQ(CJsonHandle::NormalizeInfoText(R"({"name": "1", "download_server": "s"})"),
              R"({"name":"1","download_server":"s"})");
    // The blanks after the opening brace and before the closing one go too, so the bare key
    // becomes "name" and not " name".
    EXPECT_EQ(CJsonHandle::NormalizeInfoText(R"({ name: "1", server: "s" })"), R"({"name":"1","server":"s"})");
    // Braces are added to a text without them, the empty pieces between repeated commas vanish,
    // keys get quotes and the numbers stay bare.
    EXPECT_EQ(CJsonHandle::NormalizeInfoText("a:1,,,b:2"), R"({"a":1,"b":2})");
    // Braces inside quoted values are kept.
    EXPECT_EQ(CJsonHandle::NormalizeInfoText(R"({"a":"x}", b:"{y"})"), R"({"a":"x}","b":"{y"})");
    // A piece with nothing before its colon and a piece with no colon at all are both here, and
    // the whole text is refused.
    EXPECT_FALSE(CJsonHandle::NormalizeInfoText(":1,b:2,c"));
}

}  // namespace
