// SPDX-License-Identifier: GPL-3.0-or-later
// The UsernameToken digest against the published ONVIF example, Base64 both
// ways, and the token's text as a camera reads it.
#include <gtest/gtest.h>

#include <string>

#include "onvif/soap_xml.h"
#include "onvif/ws_security.h"

namespace {

// Raw bytes and the Base64 text they must encode to.
struct Base64Case {
    std::string bytes;
    std::string text;
};

class Base64Test : public testing::TestWithParam<Base64Case> {};

// Checks both directions: encoding gives the text, and decoding that text gives the bytes back.
TEST_P(Base64Test, RoundTrips)
{
    EXPECT_EQ(onvif::Base64Encode(GetParam().bytes), GetParam().text);
    std::string back;
    // ASSERT so a failed decode stops before comparing an unfilled string.
    ASSERT_TRUE(onvif::Base64Decode(GetParam().text, &back));
    EXPECT_EQ(back, GetParam().bytes);
}

// RFC 4648's vectors, and bytes above 0x7F.
INSTANTIATE_TEST_SUITE_P(Vectors, Base64Test,
                         testing::Values(Base64Case{"", ""}, Base64Case{"f", "Zg=="}, Base64Case{"fo", "Zm8="},
                                         Base64Case{"foo", "Zm9v"}, Base64Case{"foob", "Zm9vYg=="},
                                         Base64Case{"fooba", "Zm9vYmE="}, Base64Case{"foobar", "Zm9vYmFy"},
                                         Base64Case{std::string("\xff\xfe\x00", 3), "//4A"}));

// Each text breaks a different rule: length not a multiple of four, a character outside the
// alphabet, padding in mid-text, and an unfinished four-character group.
TEST(Base64, RefusesWhatIsNotBase64)
{
    std::string bytes;
    for (const char* text : {"Zg=", "Z!==", "Zg==Zg==", "Zm9vY"})
        EXPECT_FALSE(onvif::Base64Decode(text, &bytes)) << text;
}

// The nonce is decoded first because PasswordDigest takes the raw nonce bytes, the Created text
// and the password, and returns the digest in Base64.
TEST(UsernameToken, DigestMatchesThePublishedExample)
{
    std::string nonce;
    ASSERT_TRUE(onvif::Base64Decode("LKqI6G/AikKCQrN0zqZFlg==", &nonce));
    EXPECT_EQ(onvif::PasswordDigest(nonce, "2010-09-16T07:50:45Z", "userpassword"), "tuPHnTkVsKCkmge1NLPppEcEAAD=");
}

TEST(UsernameToken, CreatedIsUtcToTheSecond)
{
    // 1284623445 formats to the Created text used in the digest test, so the header test below can
    // reproduce that digest; zero gives the epoch itself.
    EXPECT_EQ(onvif::FormatCreated(1284623445), "2010-09-16T07:50:45Z");
    EXPECT_EQ(onvif::FormatCreated(0), "1970-01-01T00:00:00Z");
}

TEST(UsernameToken, HeaderCarriesUserNonceCreatedAndDigest)
{
    std::string nonce;
    ASSERT_TRUE(onvif::Base64Decode("LKqI6G/AikKCQrN0zqZFlg==", &nonce));
    // "a<b" proves the user name is escaped: reading it back through the XML parser gives the
    // plain text. The explicit nonce makes the digest predictable.
    const std::string header = onvif::UsernameTokenHeader("a<b", "userpassword", 1284623445, nonce);
    onvif::SoapDocument doc;
    // A minimal SOAP 1.2 envelope around the header, just enough for SoapDocument to parse and
    // navigate it.
    const std::string envelope = "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Header>" +
                                 header + "</s:Header><s:Body/></s:Envelope>";
    ASSERT_TRUE(doc.Parse(envelope));
    const onvif::XmlElement token = doc.Header().Child("Security").Child("UsernameToken");
    EXPECT_EQ(token.Child("Username").Text(), "a<b");
    EXPECT_EQ(token.Child("Password").Text(), "tuPHnTkVsKCkmge1NLPppEcEAAD=");
    EXPECT_TRUE(token.Child("Password").Attribute("Type").ends_with("#PasswordDigest"));
    EXPECT_EQ(token.Child("Nonce").Text(), "LKqI6G/AikKCQrN0zqZFlg==");
    EXPECT_EQ(token.Child("Created").Text(), "2010-09-16T07:50:45Z");
}

TEST(UsernameToken, EveryTokenHasAFreshNonce)
{
    // Same user, password and time with no nonce given, so only a newly made nonce can make the
    // two headers differ.
    EXPECT_NE(onvif::UsernameTokenHeader("admin", "pw", 0), onvif::UsernameTokenHeader("admin", "pw", 0));
}

}  // namespace
