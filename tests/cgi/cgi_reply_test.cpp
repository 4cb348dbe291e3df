// SPDX-License-Identifier: GPL-3.0-or-later
// Reading camera replies: name=value statements and the verdicts of commands
// and uploads, as tables of reply texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cgi/cgi_reply.h"
#include "cgi/cgi_result.h"

namespace {

// One parse case: the raw reply text and the map it must yield.
struct ParamCase {
    const char* name;
    std::string raw;
    CgiParamMap expected;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const ParamCase& c, std::ostream* os)
{
    *os << c.name;
}

class ParseParamTextTest : public testing::TestWithParam<ParamCase> {};

TEST_P(ParseParamTextTest, ReadsStatements)
{
    CgiParamMap map;
    // The map starts empty, so expected holds exactly what one parse adds.
    cgi::ParseParamText(GetParam().raw, map);
    EXPECT_EQ(map, GetParam().expected);
}

// Statements split at ';' and line ends. A token starting with "var" loses its first four
// characters ("variable" becomes "able"). Tokens of four bytes or fewer ("ab=1") and very long
// ones (257 bytes) are dropped. Both quote characters are removed anywhere in a value. A later
// duplicate replaces an earlier one. Header lines are parsed too: "charset=utf-8" follows a ';'
// and so becomes a pair with a leading blank in its name.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseParamTextTest,
    testing::Values(
        ParamCase{"QuotedValues", "var sys_ver='1.2.3.4';\r\nvar oem_id=x;\r\nvar alias=\"Front\";",
                  {{"sys_ver", "1.2.3.4"}, {"oem_id", "x"}, {"alias", "Front"}}},
        ParamCase{"LeadingBlankIsNotVar", " var a=1;", {{" var a", "1"}}},
        ParamCase{"VarPrefixDropsFourCharacters", "variable=5;", {{"able", "5"}}},
        ParamCase{"LaterValueWins", "aa=11;;aa=22;", {{"aa", "22"}}},
        ParamCase{"NoNameOrNoEquals", "=abcd;abcdef;\n\n", {}},
        ParamCase{"TokensOfFourBytesSkipped", "ab=1;abc=1;", {{"abc", "1"}}},
        ParamCase{"LongTokensSkipped", "x=" + std::string(255, 'v') + ";yyy=1", {{"yyy", "1"}}},
        ParamCase{"QuotesRemovedInside", "var s='a\"b'c';", {{"s", "abc"}}},
        ParamCase{"HeaderPairsCount", "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n",
                  {{" charset", "utf-8"}}}),
    [](const testing::TestParamInfo<ParamCase>& info) { return info.param.name; });

TEST(ParamsVerdictTest, EmptyMapAuthFailureAndSuccess)
{
    // Only the value of "result" is checked for authentication failure, with surrounding blanks
    // ignored. The same words under another name still give CGI_RET_OK.
    EXPECT_EQ(cgi::ParamsVerdict({}), CGI_RET_NO_PARAMS);
    EXPECT_EQ(cgi::ParamsVerdict({{"result", " Auth Failed "}}), CGI_RET_AUTH_FAILED);
    EXPECT_EQ(cgi::ParamsVerdict({{"sys_ver", "Auth Failed"}}), CGI_RET_OK);
    EXPECT_EQ(cgi::ParamsVerdict({{"sys_ver", "1"}}), CGI_RET_OK);
}

// The same reply is judged twice, as a command reply and as an upload reply; exec and upload hold
// the two expected codes.
struct VerdictCase {
    const char* name;
    const char* body;
    int transport;  // the transport's code after the call
    bool sent;      // for an upload: the whole body went out
    int exec;
    int upload;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const VerdictCase& c, std::ostream* os)
{
    *os << c.name;
}

class VerdictTest : public testing::TestWithParam<VerdictCase> {};

TEST_P(VerdictTest, ClassifiesReply)
{
    const VerdictCase& c = GetParam();
    // The transport code is the code the socket left after the call; a nonzero one is expected to
    // pass through as the verdict.
    EXPECT_EQ(cgi::ExecVerdict(c.body, c.transport), c.exec);
    EXPECT_EQ(cgi::UploadOutcome(c.sent, c.transport, c.body), c.upload);
}

// "broken" passing shows the verdict looks for "ok" inside the value, not for an equal value. A
// body that says ok after a nonzero transport code, as in CutReplySayingOkFails, still gives that
// code. Nothing sent with a zero code still counts as failure.
INSTANTIATE_TEST_SUITE_P(
    Cases, VerdictTest,
    testing::Values(VerdictCase{"ResultOk", "var result='ok';", 0, true, 0, 0},
                    VerdictCase{"ResultZero", "result=0", 0, true, 0, 0},
                    VerdictCase{"ResultMinusOne", "var result=-1;", 0, true, 1, 1},
                    VerdictCase{"AuthFailed", "var result=\"Auth Failed\";", 0, true, 3, 3},
                    VerdictCase{"BrokenContainsOk", "var result=\"broken\";", 0, true, 0, 0},
                    VerdictCase{"AuthFailedWithoutResult", "Auth Failed", 0, true, 1, 1},
                    VerdictCase{"ResultError", "var result=\"error\";", 0, true, 1, 1},
                    VerdictCase{"ResponseMinusOne", "response=-1", 0, true, 1, 1},
                    VerdictCase{"NothingKnownAfterSuccessIsFailure", "hello", 0, true, 1, 1},
                    // The reply of a body that went out was not read in time.
                    VerdictCase{"NoReplyKeepsTransportCode", "", 8, true, 8, 8},
                    // Text of a reply cut short must not count as its verdict.
                    VerdictCase{"CutReplySayingOkFails", "var result='ok';", 13, true, 13, 13},
                    VerdictCase{"FileNotOpenedKeepsItsCode", "", 26, false, 26, 26},
                    VerdictCase{"NotSentWithoutACodeFails", "", 0, false, 1, 1}),
    [](const testing::TestParamInfo<VerdictCase>& info) { return info.param.name; });

TEST(VerdictTextTest, LooksAtTheFirst255BytesOnly)
{
    // 255 blanks push "result" just past the bytes examined, while 240 blanks end it at byte 249,
    // within them.
    const std::string late = std::string(255, ' ') + "result=ok";
    EXPECT_EQ(cgi::ExecVerdict(late, CGI_RET_OK), CGI_RET_FAILED);
    const std::string early = std::string(240, ' ') + "result=ok";
    EXPECT_EQ(cgi::ExecVerdict(early, CGI_RET_OK), CGI_RET_OK);
}

}  // namespace
