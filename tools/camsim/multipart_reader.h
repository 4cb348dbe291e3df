// SPDX-License-Identifier: GPL-3.0-or-later
// Reads an uploaded multipart body as it streams in and checks it: the part
// header opens with the declared boundary, the file fills the declared length
// and the closing line ends the body.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "sim_camera.h"

namespace camsim {

class MultipartReader {
public:
    // contentType: the request's Content-Type value; contentLength: its Content-Length.
    MultipartReader(const std::string& contentType, uint64_t contentLength);

    void Feed(const uint8_t* data, size_t count);
    // The record after the whole body was fed (cgi and head are the caller's).
    UploadRecord Finish();

private:
    void FeedPartHead(const uint8_t*& data, size_t& count);

    std::string m_delimiter;  // "--" and the declared boundary
    std::string m_closing;
    uint64_t m_contentLength;
    bool m_boundaryOk = false;
    enum class Phase { PartHead, File, Tail, Broken } m_phase = Phase::PartHead;
    std::string m_partHead;
    uint64_t m_fileLeft = 0;
    std::string m_tail;
    UploadRecord m_record;
};

}  // namespace camsim
