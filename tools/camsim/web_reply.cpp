// SPDX-License-Identifier: GPL-3.0-or-later
#include "web_reply.h"

namespace camsim {

namespace {

std::string StatusLine(int status)
{
    switch (status) {
    case 200: return "HTTP/1.1 200 OK\r\n";
    case 400: return "HTTP/1.1 400 Bad Request\r\n";
    default: return "HTTP/1.1 404 Not Found\r\n";
    }
}

const char* const kCommonHeaders =
    "Server: vistrel-camsim\r\n"
    "Content-Type: text/plain; charset=utf-8\r\n"
    "Cache-Control: no-cache, no-store, must-revalidate\r\n"
    "Pragma: no-cache\r\n"
    "Connection: close\r\n";

}  // namespace

WireReply BuildWireReply(const WebAnswer& answer, HttpMisbehaviour misbehave)
{
    WireReply reply;
    const std::string length = std::to_string(answer.body.size());
    switch (misbehave) {
    case HttpMisbehaviour::ShortReply: {
        std::string head = "HTTP/1.1 200 OK\r\nContent-Length: ";
        // Head and body together make exactly SHORT_HTTP_REPLY_SIZE bytes.
        const size_t fixed = head.size() + 3 + 4;  // three digits, CR LF CR LF
        std::string body = answer.body.substr(0, SHORT_HTTP_REPLY_SIZE - fixed);
        body.resize(SHORT_HTTP_REPLY_SIZE - fixed, ' ');
        reply.bytes = head + std::to_string(body.size()) + "\r\n\r\n" + body;
        break;
    }
    case HttpMisbehaviour::NoLength:
        reply.bytes = StatusLine(answer.status) + kCommonHeaders + "\r\n" + answer.body;
        break;
    case HttpMisbehaviour::BothLengths:
        reply.bytes = StatusLine(answer.status) + kCommonHeaders + "Content-Length: 1\r\nContent-length: " + length +
                      "\r\n\r\n" + answer.body;
        break;
    default:
        reply.bytes = StatusLine(answer.status) + kCommonHeaders + "Content-Length: " + length + "\r\n\r\n" +
                      answer.body;
        break;
    }
    reply.sendBytes = reply.bytes.size();
    if (misbehave == HttpMisbehaviour::CloseEarly || misbehave == HttpMisbehaviour::ResetEarly ||
        misbehave == HttpMisbehaviour::StallEarly)
        reply.sendBytes = reply.bytes.size() - answer.body.size() / 2 - 1;
    reply.reset = misbehave == HttpMisbehaviour::ResetEarly;
    reply.stall = misbehave == HttpMisbehaviour::StallEarly;
    if (misbehave == HttpMisbehaviour::Drop)
        reply.sendBytes = 0;
    return reply;
}

}  // namespace camsim
