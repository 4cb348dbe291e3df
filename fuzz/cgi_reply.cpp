// SPDX-License-Identifier: GPL-3.0-or-later
// A camera's CGI reply as the client keeps it (head and body, cut at the first
// zero byte and at the receive buffer): the name=value statements, the verdict
// on the parameters, and the verdicts on a command and an upload. The socket
// loop that fills the buffer is not reached from here.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "cgi/cgi_reply.h"
#include "cgi/cgi_result.h"
#include "cgi/cgi_sock.h"
#include "cgi/http_reply.h"
#include "cgi/http_text.h"
#include "fuzz_check.h"

namespace {

bool IsVerdict(int code)
{
    return code == CGI_RET_OK || code == CGI_RET_FAILED || code == CGI_RET_AUTH_FAILED;
}

void CheckParams(std::string_view raw)
{
    CgiParamMap map;
    cgi::ParseParamText(raw, map);
    for (const auto& [name, value] : map) {
        FUZZ_CHECK(!name.empty() && name.size() < 256);
        FUZZ_CHECK(name.find_first_of(";\r\n=") == std::string::npos);
        FUZZ_CHECK(value.find_first_of(";\r\n'\"") == std::string::npos);
        FUZZ_CHECK(raw.find(name) != std::string_view::npos);
    }
    const int verdict = cgi::ParamsVerdict(map);
    FUZZ_CHECK(verdict == CGI_RET_OK || verdict == CGI_RET_NO_PARAMS || verdict == CGI_RET_AUTH_FAILED);
    FUZZ_CHECK((verdict == CGI_RET_NO_PARAMS) == map.empty());
}

void CheckVerdicts(std::string_view body)
{
    const std::string text = cgi::VerdictText(body);
    FUZZ_CHECK(text.size() <= 255);
    for (const int transport : {CGI_RET_OK, CGI_RET_NO_REPLY, CGI_RET_RECV_FAILED}) {
        const int code = cgi::ExecVerdict(body, transport);
        FUZZ_CHECK(IsVerdict(code) || code == transport);
    }
    FUZZ_CHECK(IsVerdict(cgi::UploadVerdict(body)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // What the receive buffer can hold, read as text up to its first zero byte.
    const size_t kept = strnlen(reinterpret_cast<const char*>(data), std::min(size, CGI_RECV_BUFFER_SIZE - 1));
    const std::string_view raw(reinterpret_cast<const char*>(data), kept);
    CheckParams(raw);

    // The body after the head, as the transport keeps it.
    cgi::HttpReplyReader reader(CGI_RECV_BUFFER_SIZE - 1);
    reader.Feed(raw);
    reader.Close();
    CheckVerdicts(reader.Body());
    // And a body alone, for replies whose head the transport removed differently.
    CheckVerdicts(raw);
    return 0;
}
