// SPDX-License-Identifier: GPL-3.0-or-later
// HTTP Digest: RFC 7616's example answers for MD5 and SHA-256, and the
// challenges cameras send, alone, several in one header or in several.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "onvif/http_digest.h"

namespace {

using onvif::DigestChallenge;

// The example's user, password, request and client nonce; nc 1 is sent as the eight hex digits
// 00000001.
onvif::DigestCredentials Mufasa()
{
    onvif::DigestCredentials c;
    c.user = "Mufasa";
    c.password = "Circle of Life";
    c.method = "GET";
    c.uri = "/dir/index.html";
    c.cnonce = "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ";
    c.nc = 1;
    return c;
}

// One algorithm and the hex response expected for it: 32 digits for MD5, 64 for SHA-256.
struct VectorCase {
    const char* algorithm;
    const char* response;
};

class DigestVectorTest : public testing::TestWithParam<VectorCase> {};

TEST_P(DigestVectorTest, AnswersAsTheRfcExample)
{
    DigestChallenge challenge;
    challenge.realm = "http-auth@example.org";
    challenge.nonce = "7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v";
    challenge.opaque = "FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS";
    challenge.algorithm = GetParam().algorithm;
    challenge.qop = {"auth"};
    // DigestResponse yields just the hex digest, and the header built next must carry that same
    // value.
    EXPECT_EQ(onvif::DigestResponse(challenge, Mufasa()), GetParam().response);
    const std::string header = onvif::DigestAuthorization(challenge, Mufasa());
    EXPECT_NE(header.find(std::string("response=\"") + GetParam().response + "\""), std::string::npos) << header;
    EXPECT_NE(header.find("nc=00000001"), std::string::npos);
    EXPECT_NE(header.find("qop=auth"), std::string::npos);
    // opaque is echoed back quoted, while nc and qop appear unquoted.
    EXPECT_NE(header.find("opaque=\"FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS\""), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Rfc7616, DigestVectorTest,
                         testing::Values(VectorCase{"MD5", "8ca523f5e9506fed4657c9700eebdbec"},
                                         VectorCase{"SHA-256",
                                                    "753927fa0e85d155564e2e272a28d1802ca10daf4496794697cf8db5856cb6c1"}));

// Header lines as a camera sends them, with the expected result of parsing and then choosing.
struct ChallengeCase {
    const char* name;
    std::vector<std::string> headers;
    size_t count;         // Digest challenges read
    bool answerable;
    const char* algorithm;  // of the chosen one
    const char* nonce;
};

// gtest prints a parameter through PrintTo, so failures name the case instead of dumping its
// bytes.
void PrintTo(const ChallengeCase& c, std::ostream* os)
{
    *os << c.name;
}

class ChallengeTest : public testing::TestWithParam<ChallengeCase> {};

TEST_P(ChallengeTest, ChoosesTheStrongestItCanAnswer)
{
    const ChallengeCase& c = GetParam();
    const std::vector<DigestChallenge> challenges = onvif::ParseDigestChallenges(c.headers);
    EXPECT_EQ(challenges.size(), c.count);
    DigestChallenge chosen;
    // The return says whether any challenge can be answered; the checks below only apply when one
    // was.
    ASSERT_EQ(onvif::ChooseDigestChallenge(challenges, &chosen), c.answerable);
    if (!c.answerable)
        return;
    EXPECT_EQ(chosen.algorithm, c.algorithm);
    EXPECT_EQ(chosen.nonce, c.nonce);
}

// A missing algorithm reads as MD5, and of two usable challenges SHA-256 wins. A SHA-256 challenge
// offering only auth-int loses to MD5 with auth. One without qop is still answerable, while
// auth-int only or an unknown algorithm is counted but unanswerable. Without a nonce, or for
// Basic, nothing is counted. An escaped quote and a comma inside quotes do not end a value.
INSTANTIATE_TEST_SUITE_P(
    Cameras, ChallengeTest,
    testing::Values(
        ChallengeCase{"Md5WithoutAlgorithm", {"Digest realm=\"cam\", nonce=\"n1\", qop=\"auth\""}, 1, true, "MD5", "n1"},
        ChallengeCase{"TwoInOneHeader",
                      {"Digest realm=\"cam\", qop=\"auth\", algorithm=MD5, nonce=\"n1\", "
                       "Digest realm=\"cam\", qop=\"auth\", algorithm=SHA-256, nonce=\"n2\""},
                      2, true, "SHA-256", "n2"},
        ChallengeCase{"TwoHeadersAndBasic",
                      {"Basic realm=\"cam\"", "Digest realm=\"cam\",nonce=\"n1\",algorithm=\"MD5\",qop=\"auth,auth-int\"",
                       "Digest realm=\"cam\",nonce=\"n2\",algorithm=\"SHA-256\",qop=\"auth-int\""},
                      2, true, "MD5", "n1"},
        ChallengeCase{"NoQop", {"Digest realm=\"old\", nonce=\"n3\""}, 1, true, "MD5", "n3"},
        ChallengeCase{"OnlyAuthInt", {"Digest realm=\"cam\", nonce=\"n1\", qop=\"auth-int\""}, 1, false, "", ""},
        ChallengeCase{"UnknownAlgorithm", {"Digest realm=\"cam\", nonce=\"n1\", algorithm=SHA-512-256"}, 1, false, "",
                      ""},
        ChallengeCase{"NoNonce", {"Digest realm=\"cam\", qop=\"auth\""}, 0, false, "", ""},
        ChallengeCase{"BasicOnly", {"Basic realm=\"cam\""}, 0, false, "", ""},
        ChallengeCase{"EscapedQuoteInRealm", {"Digest realm=\"a\\\"b\", nonce=\"n, with comma\""}, 1, true, "MD5",
                      "n, with comma"}));

TEST(Challenge, StaleAndOpaqueAreKept)
{
    // stale is given unquoted and in upper case.
    const auto challenges =
        onvif::ParseDigestChallenges({"Digest realm=\"r\", nonce=\"n\", opaque=\"o\", stale=TRUE, qop=\"auth\""});
    ASSERT_EQ(challenges.size(), 1u);
    // stale=TRUE reads as true, and opaque and realm are kept for the answer.
    EXPECT_TRUE(challenges[0].stale);
    EXPECT_EQ(challenges[0].opaque, "o");
    EXPECT_EQ(challenges[0].realm, "r");
}

TEST(Challenge, WithoutQopTheAnswerHasNoCounter)
{
    DigestChallenge challenge;
    challenge.realm = "r";
    challenge.nonce = "n";
    challenge.algorithm = "MD5";
    // The challenge has no qop, so the header leaves out both the counter and qop.
    const std::string header = onvif::DigestAuthorization(challenge, Mufasa());
    EXPECT_EQ(header.find("nc="), std::string::npos);
    EXPECT_EQ(header.find("qop="), std::string::npos);
}

}  // namespace
