// SPDX-License-Identifier: GPL-3.0-or-later
// URL splitting, reply header reading, the upload boundary, query escaping and
// the engine's URLs: pure text rules, each as a table of cases.
#include <gtest/gtest.h>

#include <string>

#include "cgi/cgi_url.h"
#include "cgi/http_text.h"

namespace {

// One URL and the parts it must split into; host, port and path are checked only when ok is true.
struct UrlCase {
    const char* name;
    const char* url;
    bool ok;
    const char* host;
    int port;
    const char* path;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const UrlCase& c, std::ostream* os)
{
    *os << c.name;
}

class ParseUrlTest : public testing::TestWithParam<UrlCase> {};

TEST_P(ParseUrlTest, SplitsOrRefuses)
{
    const UrlCase& c = GetParam();
    cgi::UrlParts parts;
    ASSERT_EQ(cgi::ParseUrl(c.url, &parts), c.ok);
    if (!c.ok)
        return;
    EXPECT_EQ(parts.host, c.host);
    EXPECT_EQ(parts.port, c.port);
    EXPECT_EQ(parts.path, c.path);
}

// The scheme must open the URL, and a '/' must follow the host. The port defaults to 80, an empty
// port reads as 0, and the digits stop at the first non-digit. A host of 19 characters passes but
// 20 fail, with or without a port. 65616 is refused because in 16 bits it would wrap to 65616 -
// 65536 = 80.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseUrlTest,
    testing::Values(
        UrlCase{"DefaultPort", "http://192.168.1.9/get_status.cgi?user=a", true, "192.168.1.9", 80,
                "/get_status.cgi?user=a"},
        UrlCase{"ExplicitPort", "http://192.168.1.9:81/get_status.cgi?user=a", true, "192.168.1.9", 81,
                "/get_status.cgi?user=a"},
        UrlCase{"ColonInQueryIsNotAPort", "http://cam/a.cgi?x=1:2", true, "cam", 80, "/a.cgi?x=1:2"},
        UrlCase{"PortWithoutDigitsIsZero", "http://cam:/x", true, "cam", 0, "/x"},
        UrlCase{"PortStopsAtNonDigit", "http://cam:81x/x", true, "cam", 81, "/x"},
        UrlCase{"NineteenCharacterHost", "http://abcdefghij.klmnopqr/x", true, "abcdefghij.klmnopqr", 80, "/x"},
        UrlCase{"NoSlashAfterHost", "http://192.168.1.9", false, "", 0, ""},
        UrlCase{"NoScheme", "192.168.1.9/get_status.cgi", false, "", 0, ""},
        // The scheme was looked for anywhere but cut from the start: this gave host "p".
        UrlCase{"SchemeNotAtTheStart", "abcdhttp://192.168.1.9/x", false, "", 0, ""},
        UrlCase{"SchemeInThePath", "ftp://cam/http://192.168.1.9/x", false, "", 0, ""},
        UrlCase{"TwentyCharacterHost", "http://abcdefghij.klmnopqrs/x", false, "", 0, ""},
        UrlCase{"TwentyCharacterHostWithPort", "http://abcdefghij.klmnopqrs:80/x", false, "", 0, ""},
        UrlCase{"EmptyHost", "http:///x", false, "", 0, ""},
        UrlCase{"ColonFirst", "http://:81/x", false, "", 0, ""},
        UrlCase{"PortAboveRangeWouldWrap", "http://cam:65616/x", false, "", 0, ""}),
    [](const testing::TestParamInfo<UrlCase>& info) { return info.param.name; });

// A blank ended the request line early; CR or LF started header lines of the
// URL's own making.
TEST(FitsRequestLineTest, RefusesBlanksAndControlCharacters)
{
    // Percent escapes and the reserved punctuation pass; only blanks, control characters and DEL
    // are refused.
    EXPECT_TRUE(cgi::FitsRequestLine("/get_status.cgi?user=a%20b&pwd=%0D%0A"));
    EXPECT_TRUE(cgi::FitsRequestLine("/a.cgi?x=~!$'()*+,;=:@/?"));
    for (const char* bad : {"/a b", "/a\r\nHost: x", "/a\n", "/a\r", "/a\t", "/a\x7F", "/a\x01"})
        EXPECT_FALSE(cgi::FitsRequestLine(bad)) << testing::PrintToString(std::string(bad));
}

TEST(IsPlainQueryValueTest, RefusesWhatCouldReshapeARequest)
{
    // An empty value passes. Blanks, control characters, "&", "#" and any byte above 0x7F are
    // refused; each UTF-8 byte of é counts on its own.
    EXPECT_TRUE(cgi::IsPlainQueryValue(""));
    EXPECT_TRUE(cgi::IsPlainQueryValue("fw-1.example.com:8080"));
    EXPECT_TRUE(cgi::IsPlainQueryValue("/fw/v1.2_b+c~x:y=z%41.bin"));
    for (const char* bad : {"a b", "a\r\nb", "a\n", "a\t", "a&b", "a#", "a\x7F", "a\x01", "\xC3\xA9"})
        EXPECT_FALSE(cgi::IsPlainQueryValue(bad)) << testing::PrintToString(std::string(bad));
}

TEST(MakeBoundaryTest, RunsTheLocalTimeTogetherWithUnpaddedMilliseconds)
{
    std::tm local{};
    local.tm_year = 2018 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 7;
    local.tm_hour = 9;
    local.tm_min = 5;
    local.tm_sec = 1;
    // The month comes from tm_mon + 1 and is padded to two digits ("03"), as are day, hour, minute
    // and second; the year gives four digits.
    EXPECT_EQ(cgi::MakeBoundary(local, 42), "2018030709050142");
    // Zero milliseconds give a single "0", so the boundary is 15 characters here against 16 above.
    EXPECT_EQ(cgi::MakeBoundary(local, 0), "201803070905010");
}

TEST(PercentEncodeTest, EscapesEverythingButUnreservedCharacters)
{
    EXPECT_EQ(cgi::PercentEncode("admin"), "admin");
    EXPECT_EQ(cgi::PercentEncode("Pass-1.2_3~"), "Pass-1.2_3~");
    EXPECT_EQ(cgi::PercentEncode("a b&c#d"), "a%20b%26c%23d");
    EXPECT_EQ(cgi::PercentEncode("%+=?/"), "%25%2B%3D%3F%2F");
    // Every byte is escaped separately with upper-case hex, so a two-byte UTF-8 character becomes
    // two escapes.
    EXPECT_EQ(cgi::PercentEncode("\xC3\xA9"), "%C3%A9");
}

// Every text passed here fits its field, so the results of PutConnText are not checked.
CameraConnInfo Conn(const char* host, int port, const char* user, const char* password)
{
    CameraConnInfo conn{};
    PutConnText(conn.szHost, host);
    conn.nPort = port;
    PutConnText(conn.szUser, user);
    PutConnText(conn.szPassword, password);
    return conn;
}

TEST(CameraCgiUrlTest, LeavesPortEightyOutAndAppendsTheAccountTwice)
{
    // Port 80 is left out of the URL; any other port, like 81 below, is written after a colon.
    EXPECT_EQ(cgi::CameraCgiUrl(Conn("192.168.1.9", 80, "admin", "123"), "get_status.cgi", false),
              "http://192.168.1.9/get_status.cgi?user=admin&pwd=123&loginuse=admin&loginpas=123");
    // An empty password still leaves both "pwd=" and "loginpas=" in place, with nothing after
    // them.
    EXPECT_EQ(cgi::CameraCgiUrl(Conn("192.168.1.9", 81, "admin", ""), "get_status.cgi", false),
              "http://192.168.1.9:81/get_status.cgi?user=admin&pwd=&loginuse=admin&loginpas=");
    // With true, the cgi name already carries a query, so the account is joined with "&" instead
    // of "?".
    EXPECT_EQ(cgi::CameraCgiUrl(Conn("10.0.0.2", 80, "u", "p"), "auto_download_file.cgi?server=s&port=80", true),
              "http://10.0.0.2/auto_download_file.cgi?server=s&port=80&user=u&pwd=p&loginuse=u&loginpas=p");
}

// A blank ended the request line and "&" or "#" cut the password at the camera.
TEST(CameraCgiUrlTest, EscapesAccountAndPasswordSoTheyArriveWhole)
{
    EXPECT_EQ(cgi::CameraCgiUrl(Conn("1.2.3.4", 80, "my user", "a&b#c d"), "get_status.cgi", false),
              "http://1.2.3.4/get_status.cgi?user=my%20user&pwd=a%26b%23c%20d&loginuse=my%20user"
              "&loginpas=a%26b%23c%20d");
}

TEST(FirmwareInfoUrlTest, PutsTheVersionBetweenFirmwareAndCn)
{
    EXPECT_EQ(cgi::FirmwareInfoUrl("http://fw.example/", "48.53.210.12"),
              "http://fw.example/firmware/48.53.210.12/cn");
    // The blank becomes %20 and the slash %2F, so the version stays one path segment.
    EXPECT_EQ(cgi::FirmwareInfoUrl("http://fw.example/", "1 2/3"), "http://fw.example/firmware/1%202%2F3/cn");
}

TEST(ConnTextTest, RefusesTextsThatDoNotFitInsteadOfCuttingThem)
{
    CameraConnInfo conn{};
    // szUser holds 63 characters plus the terminator; 64 is refused.
    EXPECT_TRUE(PutConnText(conn.szUser, std::string(63, 'u')));
    EXPECT_FALSE(PutConnText(conn.szUser, std::string(64, 'v')));
    // A refused put leaves the earlier text unchanged.
    EXPECT_EQ(ConnText(conn.szUser), std::string(63, 'u'));
    // An embedded NUL is refused, because the stored text would otherwise end at it.
    EXPECT_FALSE(PutConnText(conn.szUser, std::string("a\0b", 3)));
}

}  // namespace
