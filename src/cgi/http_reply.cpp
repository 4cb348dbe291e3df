// SPDX-License-Identifier: GPL-3.0-or-later
#include "cgi/http_reply.h"

#include <algorithm>
#include <cctype>

#include "cgi/http_text.h"

namespace cgi {

namespace {

// A chunk-size line or a trailer line longer than this is not a server's.
constexpr size_t kMaxLine = 1024;

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool ReadDecimal(std::string_view text, long long* value)
{
    // At most 18 digits keep the number below 10^18, under the long long maximum, so the loop
    // cannot overflow; signs, spaces and empty text are refused.
    if (text.empty() || text.size() > 18)
        return false;
    long long number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + (c - '0');
    }
    *value = number;
    return true;
}

bool ReadHex(std::string_view text, unsigned long long* value)
{
    // At most 15 hex digits keep the value below 16^15 = 2^60, so the unsigned sum cannot wrap.
    if (text.empty() || text.size() > 15)
        return false;
    unsigned long long number = 0;
    for (const char c : text) {
        const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                          : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                          : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                                      : -1;
        if (digit < 0)
            return false;
        number = number * 16 + static_cast<unsigned>(digit);
    }
    *value = number;
    return true;
}

// "chunked" as the last transfer coding: the body is framed in chunks.
bool EndsInChunked(std::string_view codings)
{
    // Only the coding after the last comma counts: "gzip, chunked" is chunked, while "chunked,
    // gzip" is not and leaves the body framed by length or close.
    const size_t comma = codings.rfind(',');
    const std::string_view last = StripSpace(comma == std::string_view::npos ? codings : codings.substr(comma + 1));
    return EqualsNoCase(last, "chunked");
}

}  // namespace

HttpReplyReader::HttpReplyReader(size_t maxBytes) : m_maxBytes(maxBytes) {}

ReplyProgress HttpReplyReader::Feed(std::string_view bytes)
{
    // Once the reply is complete or failed, further bytes are ignored; an empty feed changes
    // nothing and does not mark the reply as started.
    if (m_progress != ReplyProgress::NeedMore || bytes.empty())
        return m_progress;
    m_started = true;
    m_pending.append(bytes);
    Run();
    return m_progress;
}

ReplyProgress HttpReplyReader::Close()
{
    // Only a body framed by the close is completed here; a Content-Length or chunked body cut
    // short stays NeedMore.
    if (m_progress == ReplyProgress::NeedMore && m_phase == Phase::UntilClose) {
        m_phase = Phase::Done;
        m_progress = ReplyProgress::Complete;
    }
    return m_progress;
}

void HttpReplyReader::Fail(ReplyProgress why)
{
    m_progress = why;
    // Dropping the pending bytes leaves nothing for Run to parse, while m_text keeps whatever was
    // already accepted.
    m_pending.clear();
}

bool HttpReplyReader::TakeLine(std::string* line)
{
    const size_t end = m_pending.find('\n');
    if (end == std::string::npos) {
        // With no newline yet, every pending byte belongs to this line, so once they pass kMaxLine
        // the line can only be too long.
        if (m_pending.size() > kMaxLine)
            Fail(ReplyProgress::Malformed);
        return false;
    }
    if (end > kMaxLine) {
        Fail(ReplyProgress::Malformed);
        return false;
    }
    // A CR is stripped only when it sits right before the LF, so bare-LF lines are accepted too.
    line->assign(m_pending, 0, end > 0 && m_pending[end - 1] == '\r' ? end - 1 : end);
    m_pending.erase(0, end + 1);
    return true;
}

bool HttpReplyReader::AppendBody(std::string_view bytes)
{
    // m_text never grows past m_maxBytes, so the subtraction cannot wrap; with a limit of 100, 90
    // bytes held and 15 offered, 10 are kept and the reply fails as TooLarge.
    if (bytes.size() > m_maxBytes - m_text.size()) {
        // What fits stays readable: a caller may use a reply's first part.
        m_text.append(bytes.substr(0, m_maxBytes - m_text.size()));
        Fail(ReplyProgress::TooLarge);
        return false;
    }
    m_text.append(bytes);
    return true;
}

bool HttpReplyReader::TakeCounted()
{
    // Returns false both while more bytes are needed and after a failure; Run returns either way,
    // and a failure shows in m_progress.
    const size_t take = static_cast<size_t>(std::min<unsigned long long>(m_left, m_pending.size()));
    if (!AppendBody(std::string_view(m_pending).substr(0, take)))
        return false;
    m_pending.erase(0, take);
    m_left -= take;
    return m_left == 0;
}

void HttpReplyReader::Run()
{
    // Each phase returns when it needs more bytes and breaks to loop again when it moved on, so
    // one Feed can take a head and a whole body.
    while (m_progress == ReplyProgress::NeedMore) {
        switch (m_phase) {
        case Phase::Head:
            if (!ReadHead())
                return;
            break;
        case Phase::Length:
        case Phase::ChunkData:
            if (!TakeCounted())
                return;
            // After chunk data the CR LF that ends the chunk must follow before the next size
            // line.
            m_phase = m_phase == Phase::Length ? Phase::Done : Phase::ChunkEnd;
            break;
        case Phase::ChunkSize: {
            std::string line;
            if (!TakeLine(&line))
                return;
            // Chunk extensions after ';' are dropped, so "1a;name=x" reads as 26.
            const std::string_view size = StripSpace(std::string_view(line).substr(0, line.find(';')));
            if (!ReadHex(size, &m_left)) {
                Fail(ReplyProgress::Malformed);
                return;
            }
            // A chunk bigger than the whole limit could never fit, so it fails before its data
            // arrives; smaller chunks are still checked as they are appended.
            if (m_left > m_maxBytes) {
                Fail(ReplyProgress::TooLarge);
                return;
            }
            // A zero-size chunk ends the data; trailer lines follow until a blank one.
            m_phase = m_left == 0 ? Phase::Trailer : Phase::ChunkData;
            break;
        }
        case Phase::ChunkEnd: {
            std::string line;
            if (!TakeLine(&line))
                return;
            if (!line.empty()) {
                Fail(ReplyProgress::Malformed);
                return;
            }
            m_phase = Phase::ChunkSize;
            break;
        }
        case Phase::Trailer: {
            std::string line;
            if (!TakeLine(&line))
                return;
            // Trailer lines are read only to find the blank line that ends the reply; their
            // contents are ignored.
            if (line.empty())
                m_phase = Phase::Done;
            break;
        }
        case Phase::UntilClose:
            // Everything pending is body, and completion waits for Close.
            if (!AppendBody(m_pending))
                return;
            m_pending.clear();
            return;
        case Phase::Done:
            // Bytes after a complete reply belong to no request of ours.
            m_pending.clear();
            m_progress = ReplyProgress::Complete;
            return;
        }
    }
}

// The prefix test compares only as many bytes as have come, so "HT" may still become an HTTP reply
// while "HX" fails at once.
bool HttpReplyReader::ReadHead()
{
    // Not an HTTP reply: no use waiting for the rest.
    if (!std::string_view(m_pending).starts_with(std::string_view("HTTP/").substr(0, m_pending.size()))) {
        Fail(ReplyProgress::Malformed);
        return false;
    }
    const size_t crlf = m_pending.find("\r\n\r\n");
    const size_t lf = m_pending.find("\n\n");
    size_t end = std::string::npos;
    // The earlier of the two head endings wins, so a head ending in LF LF is found even when a CR
    // LF CR LF appears later in the body.
    if (crlf != std::string::npos && (lf == std::string::npos || crlf < lf))
        end = crlf + 4;
    else if (lf != std::string::npos)
        end = lf + 2;
    if (end == std::string::npos) {
        // Without its end, a head already longer than the limit can never fit.
        if (m_pending.size() > m_maxBytes)
            Fail(ReplyProgress::TooLarge);
        return false;
    }
    if (end > m_maxBytes) {
        Fail(ReplyProgress::TooLarge);
        return false;
    }
    const std::string head = m_pending.substr(0, end);
    m_pending.erase(0, end);
    if (!ReadHeaderLines(head)) {
        Fail(ReplyProgress::Malformed);
        return false;
    }
    // An interim reply (100 Continue) comes before the real one.
    if (m_status >= 100 && m_status < 200) {
        // Run loops again in Phase::Head, so the real reply's head is read from the bytes that are
        // still pending.
        m_status = 0;
        m_reason.clear();
        m_contentLength = -1;
        m_chunked = false;
        return true;
    }
    // The head opens m_text, so Body() is the text after m_headLen.
    m_text = head;
    m_headLen = head.size();
    // 204 and 304 have no body whatever the headers say; chunked framing takes precedence over
    // Content-Length.
    if (m_status == 204 || m_status == 304)
        m_phase = Phase::Done;
    else if (m_chunked)
        m_phase = Phase::ChunkSize;
    else if (m_contentLength >= 0) {
        m_left = static_cast<unsigned long long>(m_contentLength);
        m_phase = Phase::Length;
    } else
        m_phase = Phase::UntilClose;
    return true;
}

bool HttpReplyReader::ReadHeaderLines(std::string_view head)
{
    bool first = true;
    // Records that the length kept so far came from the "Content-length" spelling.
    bool lengthFromCameraSpelling = false;
    while (!head.empty()) {
        const size_t end = head.find('\n');
        std::string_view line = head.substr(0, end);
        // The last line may have no LF; the head's terminating blank lines then show up as empty
        // lines that are skipped.
        head = end == std::string_view::npos ? std::string_view() : head.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (first) {
            first = false;
            // HTTP/1.x SP three digits [SP reason]
            if (line.size() < 12 || !line.starts_with("HTTP/") || line[8] != ' ' ||
                (line.size() > 12 && line[12] != ' '))
                return false;
            // For "HTTP/1.1 200 OK", index 8 is the space, indices 9 to 11 give 200 and index 12
            // is a space or the end of the line; the version digits are not checked.
            long long status = 0;
            if (!ReadDecimal(line.substr(9, 3), &status) || status < 100)
                return false;
            m_status = static_cast<int>(status);
            m_reason = std::string(StripSpace(line.size() > 12 ? line.substr(13) : std::string_view()));
            continue;
        }
        if (line.empty())
            continue;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0)
            continue;  // not a header line; nothing to frame by
        const std::string_view name = line.substr(0, colon);
        const std::string_view value = StripSpace(line.substr(colon + 1));
        if (EqualsNoCase(name, "Content-Length")) {
            long long length = 0;
            if (!ReadDecimal(value, &length))
                return false;
            // Some cameras send a wrong "Content-Length" beside the right
            // "Content-length"; that spelling wins. Other differing lengths
            // leave the body's end unknown.
            const bool cameraSpelling = name == "Content-length";
            // "Content-Length: 10" then "Content-length: 12" ends with 12; in either order the 12
            // wins, while two differing lengths with no "Content-length" among them make the head
            // malformed.
            if (m_contentLength >= 0 && m_contentLength != length && !cameraSpelling) {
                if (!lengthFromCameraSpelling)
                    return false;
                continue;
            }
            lengthFromCameraSpelling = lengthFromCameraSpelling || cameraSpelling;
            m_contentLength = length;
        } else if (EqualsNoCase(name, "Transfer-Encoding")) {
            // A later Transfer-Encoding line replaces what an earlier one set.
            m_chunked = EndsInChunked(value);
        }
    }
    // False only when no line at all was read, so no status was set.
    return !first;
}

std::string StatusLineText(int status, std::string_view reason)
{
    // Status 404 with "Not Found" gives "404 Not Found"; an empty reason gives just "404".
    std::string text = std::to_string(status);
    if (!reason.empty())
        text += " " + std::string(reason);
    return text;
}

}  // namespace cgi
