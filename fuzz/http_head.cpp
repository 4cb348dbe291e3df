// SPDX-License-Identifier: GPL-3.0-or-later
// The first chunk of an HTTP reply as the CGI client reads its head: header
// length and Content-Length, and the body that follows the head. Also the
// simulated camera's reply shapes, read back by the client.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cgi/http_text.h"
#include "fuzz_check.h"
#include "web_reply.h"

namespace {

void CheckHead(std::string_view text)
{
    // The transport starts from zero; a value the text lacks stays untouched.
    int headLen = -7;
    int contentLen = -7;
    cgi::ParseHttpHead(text, &headLen, &contentLen);
    if (headLen != -7) {
        FUZZ_CHECK(headLen >= 3 && static_cast<size_t>(headLen) <= text.size());
        const std::string_view head = text.substr(0, static_cast<size_t>(headLen));
        FUZZ_CHECK(head.ends_with("\r\n\r\n") || head.ends_with("\n\n"));
    }
    const bool labelled = text.find("Content-Length:") != std::string_view::npos ||
                          text.find("Content-length:") != std::string_view::npos;
    FUZZ_CHECK(labelled || contentLen == -7);
}

// What the simulated cameras send, with the input as the body.
void CheckWireReply(std::string_view body)
{
    // A body that names a length itself is read by the client's rules (the
    // whole first chunk is searched), which is not what this checks.
    if (body.find("Content-") != std::string_view::npos)
        return;
    const camsim::WebAnswer answer{200, std::string(body)};
    for (const auto misbehave : {camsim::HttpMisbehaviour::None, camsim::HttpMisbehaviour::BothLengths}) {
        const camsim::WireReply reply = camsim::BuildWireReply(answer, misbehave);
        int headLen = 0;
        int contentLen = 0;
        cgi::ParseHttpHead(reply.bytes, &headLen, &contentLen);
        FUZZ_CHECK(static_cast<size_t>(contentLen) == body.size());
        FUZZ_CHECK(static_cast<size_t>(headLen) == reply.bytes.size() - body.size());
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
