// SPDX-License-Identifier: GPL-3.0-or-later
// Reads one HTTP reply as its bytes arrive: the status line, the header
// lines, and a body framed by Content-Length, by chunked transfer-encoding
// or by the server closing the connection. No sockets: the transport feeds
// it what it receives, tests and the fuzzer feed it canned bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cgi {

enum class ReplyProgress {
    NeedMore,   // the reply is not complete yet
    Complete,   // status, head and the whole body are here
    Malformed,  // not an HTTP reply, or its framing is broken
    TooLarge,   // head and body together pass the reader's limit; Text() keeps what fitted
};

class HttpReplyReader {
public:
    // Head and decoded body together may take at most maxBytes.
    explicit HttpReplyReader(size_t maxBytes);

    ReplyProgress Feed(std::string_view bytes);
    // The server closed the connection: a body that runs until the close is
    // complete now, anything else that is not complete stays incomplete.
    ReplyProgress Close();
    ReplyProgress Progress() const { return m_progress; }
    // True once any byte arrived.
    bool Started() const { return m_started; }

    // 0 until the status line was read; interim 1xx replies are skipped.
    int Status() const { return m_status; }
    const std::string& Reason() const { return m_reason; }
    // The head through its blank line, then the body without any chunk framing.
    std::string_view Text() const { return m_text; }
    size_t HeadLength() const { return m_headLen; }
    // The Content-Length the head declared; -1 when none (or chunked).
    long long ContentLength() const { return m_chunked ? -1 : m_contentLength; }
    std::string_view Body() const { return std::string_view(m_text).substr(m_headLen); }

private:
    enum class Phase { Head, Length, ChunkSize, ChunkData, ChunkEnd, Trailer, UntilClose, Done };

    void Run();
    bool ReadHead();
    bool ReadHeaderLines(std::string_view head);
    // One line from the pending bytes, without its CR LF (or bare LF); false when none is whole yet.
    bool TakeLine(std::string* line);
    bool AppendBody(std::string_view bytes);
    // Takes up to m_left pending body bytes; true once all m_left arrived.
    bool TakeCounted();
    void Fail(ReplyProgress why);

    const size_t m_maxBytes;
    ReplyProgress m_progress = ReplyProgress::NeedMore;
    Phase m_phase = Phase::Head;
    bool m_started = false;
    std::string m_pending;  // received, not yet taken
    std::string m_text;
    size_t m_headLen = 0;
    int m_status = 0;
    std::string m_reason;
    long long m_contentLength = -1;
    bool m_chunked = false;
    unsigned long long m_left = 0;  // body bytes still to come (Length, ChunkData)
};

// "404 Not Found": a reply's status and reason for people.
std::string StatusLineText(int status, std::string_view reason);

}  // namespace cgi
