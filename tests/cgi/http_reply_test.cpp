// SPDX-License-Identifier: GPL-3.0-or-later
// Reading HTTP replies as embedded web servers frame them: by length, in
// chunks, up to the close, short, with interim replies, and broken. Every
// case is fed whole, then again byte by byte, so no framing depends on how
// the bytes were cut into pieces.
#include <gtest/gtest.h>

#include <string>

#include "cgi/http_reply.h"

namespace {

using cgi::HttpReplyReader;
using cgi::ReplyProgress;

// One framing case. progress is the result after every byte has been fed, followed by Close when
// closeAfter is set; status and body are checked only when it is Complete.
struct ReplyCase {
    const char* name;
    std::string bytes;
    bool closeAfter;  // the server closes the connection after the bytes
    ReplyProgress progress;
    int status;
    std::string body;
};

void PrintTo(const ReplyCase& c, std::ostream* os)
{
    *os << c.name;
}

// Far above every case in the table, so TooLarge never arises there; the limit tests below use
// their own small limits.
constexpr size_t kLimit = 10239;

// Feeds slices of piece bytes and stops as soon as the reader leaves NeedMore, so bytes after a
// verdict are never fed. For example, 10 bytes with piece 7 go in as bytes 0 to 6, then 7 to 9,
// because substr clamps the last slice.
ReplyProgress FeedAll(HttpReplyReader& reader, const ReplyCase& c, size_t piece)
{
    for (size_t at = 0; at < c.bytes.size() && reader.Progress() == ReplyProgress::NeedMore; at += piece)
        reader.Feed(std::string_view(c.bytes).substr(at, piece));
    return c.closeAfter ? reader.Close() : reader.Progress();
}

class HttpReplyTest : public testing::TestWithParam<ReplyCase> {};

TEST_P(HttpReplyTest, FramesTheBodyHoweverTheBytesArrive)
{
    const ReplyCase& c = GetParam();
    // size + 1 feeds everything in one call, 1 feeds byte by byte, and 7 cuts across line ends and
    // chunk-size lines at uneven points.
    for (const size_t piece : {c.bytes.size() + 1, size_t{1}, size_t{7}}) {
        SCOPED_TRACE(testing::Message() << "pieces of " << piece);
        HttpReplyReader reader(kLimit);
        ASSERT_EQ(FeedAll(reader, c, piece), c.progress);
        // For NeedMore, Malformed or TooLarge, the table leaves status and body unspecified.
        if (c.progress != ReplyProgress::Complete)
            continue;
        EXPECT_EQ(reader.Status(), c.status);
        EXPECT_EQ(reader.Body(), c.body);
        // The head stays in front of the decoded body: the parameter reader
        // looks at both.
        EXPECT_EQ(reader.Text().substr(reader.HeadLength()), c.body);
        EXPECT_TRUE(reader.Text().substr(0, reader.HeadLength()).starts_with("HTTP/1."));
    }
}

// 29 bytes: the 27-byte status plus CRLF, which matches Content-Length 29 and the chunk sizes 5 +
// 0x18.
const std::string kStatus = "var sys_ver='48.53.210.12';\r\n";

// Rules the table pins down: chunked framing wins over Content-Length; bytes past the length are
// dropped; a reply framed until the close completes only on Close; a close before the length or
// the last chunk leaves NeedMore; a 100 Continue is skipped; two differing lengths are malformed
// unless one is spelled "Content-length", which wins in either order; a negative length, a non-hex
// chunk size or a chunk not followed by CRLF is malformed.
INSTANTIATE_TEST_SUITE_P(
    Framing, HttpReplyTest,
    testing::Values(
        ReplyCase{"content_length", "HTTP/1.1 200 OK\r\nContent-Length: 29\r\n\r\n" + kStatus, false,
                  ReplyProgress::Complete, 200, kStatus},
        ReplyCase{"length_name_in_any_case", "HTTP/1.0 200 OK\r\ncontent-LENGTH:29\r\n\r\n" + kStatus, false,
                  ReplyProgress::Complete, 200, kStatus},
        ReplyCase{"bytes_after_the_length_are_not_body",
                  "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nabcdeXYZ", false, ReplyProgress::Complete, 200,
                  "abcde"},
        ReplyCase{"short_reply_under_164_bytes", "HTTP/1.0 200 OK\r\n\r\nvar sys_ver='1';", true,
                  ReplyProgress::Complete, 200, "var sys_ver='1';"},
        ReplyCase{"until_close_without_length", "HTTP/1.0 200 OK\r\nServer: x\r\n\r\n" + kStatus + kStatus, true,
                  ReplyProgress::Complete, 200, kStatus + kStatus},
        ReplyCase{"until_close_still_open", "HTTP/1.0 200 OK\r\n\r\n" + kStatus, false, ReplyProgress::NeedMore, 0,
                  ""},
        ReplyCase{"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nvar s\r\n18;ext=1\r\nys_ver='48.53.210.12';\r\n\r\n0\r\n\r\n",
                  false, ReplyProgress::Complete, 200, kStatus},
        ReplyCase{"chunked_with_trailer_and_upper_hex",
                  "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nA\r\n0123456789\r\n0\r\nX-T: 1\r\n\r\n", false,
                  ReplyProgress::Complete, 200, "0123456789"},
        ReplyCase{"chunked_wins_over_length",
                  "HTTP/1.1 200 OK\r\nContent-Length: 99\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n",
                  false, ReplyProgress::Complete, 200, "ok"},
        ReplyCase{"chunked_cut_by_close", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nvar", true,
                  ReplyProgress::NeedMore, 0, ""},
        ReplyCase{"length_cut_by_close", "HTTP/1.1 200 OK\r\nContent-Length: 29\r\n\r\nvar", true,
                  ReplyProgress::NeedMore, 0, ""},
        ReplyCase{"blanks_around_the_length", "HTTP/1.1 200 OK\r\nContent-Length:  2 \r\n\r\nok", false,
                  ReplyProgress::Complete, 200, "ok"},
        ReplyCase{"huge_length_cut_by_close", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\nok", true,
                  ReplyProgress::NeedMore, 0, ""},
        ReplyCase{"bare_line_feeds", "HTTP/1.0 200 OK\nContent-Length: 2\n\nok", false, ReplyProgress::Complete, 200,
                  "ok"},
        ReplyCase{"interim_continue_skipped",
                  "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", false,
                  ReplyProgress::Complete, 200, "ok"},
        ReplyCase{"status_without_reason", "HTTP/1.1 204\r\n\r\n", false, ReplyProgress::Complete, 204, ""},
        ReplyCase{"error_page_is_read_whole",
                  "HTTP/1.1 404 Not Found\r\nContent-Length: 43\r\n\r\n<meta http-equiv=refresh content=0>not here",
                  false, ReplyProgress::Complete, 404, "<meta http-equiv=refresh content=0>not here"},
        ReplyCase{"no_status_line", "var sys_ver='1';\r\n\r\n", false, ReplyProgress::Malformed, 0, ""},
        ReplyCase{"not_http_at_all", "SSH-2.0-OpenSSH\r\n", false, ReplyProgress::Malformed, 0, ""},
        ReplyCase{"status_not_a_number", "HTTP/1.1 2x0 OK\r\n\r\n", false, ReplyProgress::Malformed, 0, ""},
        ReplyCase{"two_different_lengths", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nok",
                  false, ReplyProgress::Malformed, 0, ""},
        ReplyCase{"cameras_lower_case_spelling_wins",
                  "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-length: 2\r\n\r\nok", false,
                  ReplyProgress::Complete, 200, "ok"},
        ReplyCase{"cameras_lower_case_spelling_wins_in_either_order",
                  "HTTP/1.1 200 OK\r\nContent-length: 2\r\nContent-Length: 1\r\n\r\nok", false,
                  ReplyProgress::Complete, 200, "ok"},
        ReplyCase{"length_not_a_number", "HTTP/1.1 200 OK\r\nContent-Length: -2\r\n\r\nok", false,
                  ReplyProgress::Malformed, 0, ""},
        ReplyCase{"chunk_size_not_hex", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nok\r\n", false,
                  ReplyProgress::Malformed, 0, ""},
        ReplyCase{"chunk_without_its_line_end",
                  "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nokXX\r\n0\r\n\r\n", false,
                  ReplyProgress::Malformed, 0, ""}),
    [](const testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

TEST(HttpReplyLimitTest, AReplyLargerThanTheLimitIsRefusedNotCut)
{
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n";
    for (const bool chunked : {false, true}) {
        // The limit is one byte short of head plus body, so the length-framed reply overflows by
        // exactly one byte, and the chunked stream is longer still.
        HttpReplyReader reader(head.size() + 99);
        const std::string body(100, 'x');
        const std::string bytes =
            chunked ? "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n64\r\n" + body + "\r\n0\r\n\r\n" : head + body;
        // TooLarge, rather than Complete with a cut body, is what the test name calls refusing
        // instead of cutting.
        EXPECT_EQ(reader.Feed(bytes), ReplyProgress::TooLarge) << (chunked ? "chunked" : "length");
    }
    HttpReplyReader untilClose(60);
    untilClose.Feed("HTTP/1.0 200 OK\r\n\r\n");
    // The head is 19 bytes, and 19 + 50 = 69 exceeds the limit of 60 while the reply is still
    // open.
    EXPECT_EQ(untilClose.Feed(std::string(50, 'x')), ReplyProgress::TooLarge);
    HttpReplyReader endlessHead(60);
    // The head never reaches its blank line, yet 20 + 60 = 80 bytes over a limit of 60 already
    // refuses it.
    EXPECT_EQ(endlessHead.Feed("HTTP/1.1 200 OK\r\nX: " + std::string(60, 'x')), ReplyProgress::TooLarge);
}

TEST(HttpReplyLimitTest, NothingComesAfterTheVerdict)
{
    HttpReplyReader reader(kLimit);
    EXPECT_FALSE(reader.Started());
    // An early Close gives NeedMore, and the Feed below still works, so that Close does not end
    // the reader.
    EXPECT_EQ(reader.Close(), ReplyProgress::NeedMore);  // closed before a byte came
    EXPECT_EQ(reader.Feed("HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n"), ReplyProgress::Complete);
    EXPECT_EQ(reader.Status(), 401);
    EXPECT_EQ(reader.Reason(), "Unauthorized");
    // Once Complete, later bytes are ignored: the status stays 401.
    EXPECT_EQ(reader.Feed("HTTP/1.1 200 OK\r\n\r\n"), ReplyProgress::Complete);
    EXPECT_EQ(reader.Status(), 401);
}

TEST(HttpReplyTextTest, StatusLineForPeople)
{
    EXPECT_EQ(cgi::StatusLineText(404, "Not Found"), "404 Not Found");
    // With an empty reason, only the code is shown, without a trailing blank.
    EXPECT_EQ(cgi::StatusLineText(500, ""), "500");
}

}  // namespace
