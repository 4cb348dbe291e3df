// SPDX-License-Identifier: GPL-3.0-or-later
// A reply as the CGI client reads it off the socket: the reader must come to
// the same verdict however the bytes are cut into pieces, never keep more than
// its limit, and give a body only with a status line in front.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cgi/http_reply.h"
#include "fuzz_check.h"

namespace {

constexpr size_t kLimit = 2048;

cgi::ReplyProgress Read(std::string_view bytes, size_t piece, cgi::HttpReplyReader& reader)
{
    for (size_t at = 0; at < bytes.size() && reader.Progress() == cgi::ReplyProgress::NeedMore; at += piece)
        reader.Feed(bytes.substr(at, piece));
    return reader.Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses how the rest is cut.
    const size_t piece = data[0] % 16 + 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    cgi::HttpReplyReader whole(kLimit);
    cgi::HttpReplyReader cut(kLimit);
    const cgi::ReplyProgress a = Read(bytes, bytes.size() + 1, whole);
    const cgi::ReplyProgress b = Read(bytes, piece, cut);
    FUZZ_CHECK(a == b);
    FUZZ_CHECK(whole.Text().size() <= kLimit);
    if (a == cgi::ReplyProgress::Complete) {
        FUZZ_CHECK(whole.Status() >= 200 && whole.Status() <= 999);
        FUZZ_CHECK(whole.Text() == cut.Text());
        FUZZ_CHECK(whole.HeadLength() <= whole.Text().size());
        FUZZ_CHECK(whole.Text().starts_with("HTTP/"));
    }
    return 0;
}
