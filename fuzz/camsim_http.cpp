// SPDX-License-Identifier: GPL-3.0-or-later
// A request as the simulated camera's web server receives it: the head through
// its blank line, then for an upload the multipart body, handled by the same
// pieces the server runs (request parser, CGI answers, multipart reader,
// firmware-information server), without the socket around them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "camera_list.h"
#include "camera_web.h"
#include "firmware_documents.h"
#include "fuzz_check.h"
#include "http_request.h"
#include "multipart_reader.h"
#include "support/clock.h"
#include "web_reply.h"

namespace {

class StillClock : public IClock {
public:
    uint32_t TickCount() override { return 1000; }
    void Sleep(uint32_t) override {}
    void SleepUnlessWoken(uint32_t, WakeFlag&) override {}
};

void CheckRequest(const camsim::HttpRequest& request, std::string_view head)
{
    FUZZ_CHECK(!request.target.empty() && request.target[0] == '/');
    FUZZ_CHECK(request.target.find(' ') == std::string::npos);
    FUZZ_CHECK(request.head == head);
    for (const auto& [name, value] : request.headers) {
        for (const char c : name)
            FUZZ_CHECK(!(c >= 'A' && c <= 'Z'));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view received(reinterpret_cast<const char*>(data), size);
    // The server reads until the blank line and gives up on a longer head.
    const size_t headEnd = received.find("\r\n\r\n");
    if (headEnd == std::string_view::npos || headEnd > camsim::HTTP_MAX_HEAD)
        return 0;
    const std::string_view head = received.substr(0, headEnd + 4);
    const std::string_view rest = received.substr(headEnd + 4);
    camsim::HttpRequest request;
    if (!camsim::ParseHttpRequest(head, &request))
        return 0;
    CheckRequest(request, head);

    camsim::FirmwareServerOptions firmware;
    firmware.enabled = true;
    const camsim::WebAnswer document = camsim::AnswerFirmwareRequest(firmware, request);
    FUZZ_CHECK(document.status == 200 || document.status == 404);

    StillClock clock;
    camsim::CameraList cameras({camsim::DefaultCamera(1)});
    camsim::CameraWeb web(cameras, clock);
    camsim::WebAnswer answer;
    if (request.method == "POST" && camsim::CameraWeb::IsUploadCgi(request.path)) {
        const uint64_t length = std::strtoull(request.Header("content-length").value_or("0").c_str(), nullptr, 10);
        camsim::MultipartReader reader(request.Header("content-type").value_or(""), length);
        const size_t first = static_cast<size_t>(std::min<uint64_t>(rest.size(), length));
        reader.Feed(reinterpret_cast<const uint8_t*>(rest.data()), first);
        const camsim::UploadRecord record = reader.Finish();
        FUZZ_CHECK(record.fileSize <= length);
        FUZZ_CHECK(record.fileStart.size() <= record.fileSize);
        answer = web.FinishUpload(0, request, record);
    } else if (request.method == "GET") {
        answer = web.HandleGet(0, request);
    } else {
        return 0;
    }
    FUZZ_CHECK(answer.status == 200 || answer.status == 404);
    const camsim::WireReply reply = camsim::BuildWireReply(answer, camsim::HttpMisbehaviour::None);
    FUZZ_CHECK(reply.sendBytes == reply.bytes.size());
    return 0;
}
