// SPDX-License-Identifier: GPL-3.0-or-later
// The head of an HTTP reply as the CGI client reads it, and the simulated
// camera's reply shapes read back by the client: a head ends in its blank
// line, and the simulator's body comes back whole.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cgi/http_reply.h"
#include "fuzz_check.h"
#include "web_reply.h"

namespace {

constexpr size_t kLimit = 10239;

void CheckHead(std::string_view text)
{
    cgi::HttpReplyReader reader(kLimit);
    reader.Feed(text);
    reader.Close();
    if (reader.Progress() != cgi::ReplyProgress::Complete)
        return;
    const std::string_view head = reader.Text().substr(0, reader.HeadLength());
    FUZZ_CHECK(head.ends_with("\r\n\r\n") || head.ends_with("\n\n"));
    FUZZ_CHECK(reader.Status() >= 200);
}

// What the simulated cameras send, with the input as the body.
void CheckWireReply(std::string_view body)
{
    if (body.size() > 4096)
        return;
    const camsim::WebAnswer answer{200, std::string(body)};
    for (const auto misbehave : {camsim::HttpMisbehaviour::None, camsim::HttpMisbehaviour::BothLengths,
                                 camsim::HttpMisbehaviour::NoLength}) {
        const camsim::WireReply reply = camsim::BuildWireReply(answer, misbehave);
        cgi::HttpReplyReader reader(kLimit);
        reader.Feed(reply.bytes);
        FUZZ_CHECK(reader.Close() == cgi::ReplyProgress::Complete);
        FUZZ_CHECK(reader.Status() == 200);
        FUZZ_CHECK(reader.Body() == body);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    CheckHead(input);
    CheckWireReply(input);
    return 0;
}
