// SPDX-License-Identifier: GPL-3.0-or-later
#include "multipart_reader.h"

#include <algorithm>

namespace camsim {

namespace {

// The part head is capped so that a body with no blank line cannot grow m_partHead without limit.
constexpr size_t kMaxPartHead = 8192;

}  // namespace

MultipartReader::MultipartReader(const std::string& contentType, uint64_t contentLength)
    : m_contentLength(contentLength)
{
    const std::string key = "boundary=";
    const size_t at = contentType.find(key);
    // rfind at position 0 is a starts-with test. The boundary is everything after "boundary=" to
    // the end of the value, so "multipart/form-data; boundary=XyZ" gives "--XyZ" and the closing
    // line "\r\n--XyZ--\r\n".
    if (contentType.rfind("multipart/form-data;", 0) == 0 && at != std::string::npos) {
        const std::string boundary = contentType.substr(at + key.size());
        m_boundaryOk = !boundary.empty();
        m_delimiter = "--" + boundary;
        m_closing = "\r\n" + m_delimiter + "--\r\n";
    }
}

// Bytes are taken one at a time up to the blank line. data and count are advanced by reference, so
// Feed goes on with the rest of the same chunk.
void MultipartReader::FeedPartHead(const uint8_t*& data, size_t& count)
{
    while (count > 0 && m_phase == Phase::PartHead) {
        m_partHead += static_cast<char>(*data++);
        --count;
        if (m_partHead.size() >= 4 && m_partHead.compare(m_partHead.size() - 4, 4, "\r\n\r\n") == 0) {
            // The body is taken to hold exactly one part: the file length is what remains after
            // the part head and the closing line. For example, Content-Length 1000, a 120-byte
            // head and a 12-byte closing line leave 868 file bytes.
            const uint64_t overhead = m_partHead.size() + m_closing.size();
            // A content type that was not multipart leaves m_boundaryOk false, so every head then
            // ends in Broken.
            if (!m_boundaryOk || m_partHead.rfind(m_delimiter + "\r\n", 0) != 0 || overhead > m_contentLength) {
                m_phase = Phase::Broken;
                return;
            }
            m_fileLeft = m_contentLength - overhead;
            // A zero-length file goes straight to the tail.
            m_phase = m_fileLeft > 0 ? Phase::File : Phase::Tail;
        } else if (m_partHead.size() > kMaxPartHead) {
            m_phase = Phase::Broken;
        }
    }
}

// A chunk may be any size and may run across the end of the part head, the file and the tail; all
// three steps are tried in turn on whatever bytes are left.
void MultipartReader::Feed(const uint8_t* data, size_t count)
{
    FeedPartHead(data, count);
    if (m_phase == Phase::File && count > 0) {
        // take counts every file byte in this chunk, but only the first UPLOAD_KEPT_BYTES of the
        // whole file are stored. The inner min keeps the subtraction from wrapping once the store
        // is full.
        const size_t take = static_cast<size_t>(std::min<uint64_t>(count, m_fileLeft));
        const size_t keep = std::min(take, UPLOAD_KEPT_BYTES - std::min(UPLOAD_KEPT_BYTES, m_record.fileStart.size()));
        m_record.fileStart.insert(m_record.fileStart.end(), data, data + keep);
        m_record.fileSize += take;
        m_fileLeft -= take;
        data += take;
        count -= take;
        if (m_fileLeft == 0)
            m_phase = Phase::Tail;
    }
    // One byte more than the closing line is enough to see that too much came.
    const size_t tailLimit = m_closing.size() + 1;
    if (m_phase == Phase::Tail && count > 0 && m_tail.size() < tailLimit)
        m_tail.append(reinterpret_cast<const char*>(data), std::min(count, tailLimit - m_tail.size()));
}

// m_record is moved out, so Finish is meant to be called once, after the last Feed.
UploadRecord MultipartReader::Finish()
{
    UploadRecord record = std::move(m_record);
    record.partHead = m_partHead;
    const std::string key = "filename=\"";
    // The filename runs from the first filename=" to the next quote, with no unescaping.
    const size_t at = m_partHead.find(key);
    if (at != std::string::npos) {
        const size_t end = m_partHead.find('"', at + key.size());
        if (end != std::string::npos)
            record.filename = m_partHead.substr(at + key.size(), end - at - key.size());
    }
    // A body that stopped early stays in the File phase, and one with extra bytes has a tail one
    // byte longer than the closing line, so either case fails.
    record.wellFormed = m_phase == Phase::Tail && m_tail == m_closing &&
                        m_partHead.find("Content-Disposition: form-data; name=\"file\"") != std::string::npos;
    return record;
}

}  // namespace camsim
