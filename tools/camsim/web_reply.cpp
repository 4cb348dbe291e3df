// SPDX-License-Identifier: GPL-3.0-or-later
#include "web_reply.h"

#include <cstdio>

namespace camsim {

namespace {

// Each header ends in CR LF, and callers add the blank line. Connection: close lets a client read
// a NoLength body until the connection ends.
const char* const kCommonHeaders =
    "Server: vistrel-camsim\r\n"
    "Content-Type: text/plain; charset=utf-8\r\n"
    "Cache-Control: no-cache, no-store, must-revalidate\r\n"
    "Pragma: no-cache\r\n"
    "Connection: close\r\n";

constexpr size_t kPieceCount = 3;

// Splits the body into kPieceCount parts (fewer when it is shorter).
std::vector<std::string> BodyParts(const std::string& body)
{
    std::vector<std::string> parts;
    // The step is the size divided by three, rounded up. For example, 10 bytes give parts of 4, 4
    // and 2; 2 bytes give 1 and 1; an empty body gives step 0 and no parts.
    const size_t step = (body.size() + kPieceCount - 1) / kPieceCount;
    for (size_t at = 0; step > 0 && at < body.size(); at += step)
        parts.push_back(body.substr(at, step));
    return parts;
}

// Lowercase hex with no prefix, as chunk-size lines need; for example, 26 gives "1a".
std::string HexSize(size_t size)
{
    char text[32];
    std::snprintf(text, sizeof text, "%zx", size);
    return text;
}

}  // namespace

std::string StatusText(int status)
{
    switch (status) {
    case 200: return "200 OK";
    case 400: return "400 Bad Request";
    case 401: return "401 Unauthorized";
    case 403: return "403 Forbidden";
    case 404: return "404 Not Found";
    case 500: return "500 Internal Server Error";
    case 502: return "502 Bad Gateway";
    case 503: return "503 Service Unavailable";
    // For example, 418 gives "418 Error".
    default: return std::to_string(status) + " Error";
    }
}

std::string ErrorPage(int status)
{
    const std::string text = StatusText(status);
    return "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
           "<title>" + text + "</title></head>\r\n<body><h1>" + text + "</h1>\r\n"
           "<p>var sys_ver='0.0.0.0'; var result=\"ok\";</p></body></html>\r\n";
}

WireReply BuildWireReply(const WebAnswer& answer, HttpMisbehaviour misbehave)
{
    WireReply reply;
    const std::string statusLine = "HTTP/1.1 " + StatusText(answer.status) + "\r\n";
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
        // With no length header, only the connection closing marks the end of the body.
        reply.bytes = statusLine + kCommonHeaders + "\r\n" + answer.body;
        break;
    case HttpMisbehaviour::BothLengths:
        // The two headers differ only in letter case: the first claims 1 byte and the second gives
        // the real length.
        reply.bytes = statusLine + kCommonHeaders + "Content-Length: 1\r\nContent-length: " + length + "\r\n\r\n" +
                      answer.body;
        break;
    case HttpMisbehaviour::Compact:
        // This keeps only the status line and length, with none of the common headers.
        reply.bytes = statusLine + "Content-Length: " + length + "\r\n\r\n" + answer.body;
        break;
    case HttpMisbehaviour::Pieces: {
        reply.bytes = statusLine + kCommonHeaders + "\r\n";
        // The first write is the whole head, so each body part follows a pause. The piece sizes
        // add up to bytes.size().
        reply.pieces.push_back(reply.bytes.size());
        for (const std::string& part : BodyParts(answer.body)) {
            reply.bytes += part;
            reply.pieces.push_back(part.size());
        }
        break;
    }
    case HttpMisbehaviour::Chunked: {
        reply.bytes = statusLine + kCommonHeaders + "Transfer-Encoding: chunked\r\n\r\n";
        reply.pieces.push_back(reply.bytes.size());
        for (const std::string& part : BodyParts(answer.body)) {
            const std::string chunk = HexSize(part.size()) + "\r\n" + part + "\r\n";
            reply.bytes += chunk;
            reply.pieces.push_back(chunk.size());
        }
        reply.bytes += "0\r\n\r\n";
        // The five-byte terminator joins the last write; with an empty body, that is the head's
        // write.
        reply.pieces.back() += 5;
        break;
    }
    default:
        reply.bytes = statusLine + kCommonHeaders + "Content-Length: " + length + "\r\n\r\n" + answer.body;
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
