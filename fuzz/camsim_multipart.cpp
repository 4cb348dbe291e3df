// SPDX-License-Identifier: GPL-3.0-or-later
// An upload body as it streams into the simulated camera, in pieces of any
// size: the multipart reader must account for every byte it is given and call
// well formed only a body that fits the declared length exactly.
//
// Input: the Content-Type value, the Content-Length value and a list of piece
// sizes (decimal, separated by blanks), one a line; the rest is the body.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "multipart_reader.h"

namespace {

std::string_view NextLine(std::string_view& rest)
{
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return line;
}

uint64_t Number(std::string_view text)
{
    uint64_t value = 0;
    for (const char c : text.substr(0, 19)) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value;
}

std::vector<size_t> PieceSizes(std::string_view text)
{
    std::vector<size_t> sizes;
    while (!text.empty() && sizes.size() < 64) {
        const size_t blank = text.find(' ');
        const uint64_t n = Number(text.substr(0, blank));
        if (n > 0)
            sizes.push_back(static_cast<size_t>(std::min<uint64_t>(n, 1 << 20)));
        text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
    }
    if (sizes.empty())
        sizes.push_back(1);
    return sizes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string contentType(NextLine(input));
    const uint64_t contentLength = Number(NextLine(input));
    const std::vector<size_t> sizes = PieceSizes(NextLine(input));
    // The server never feeds more than the declared length.
    const std::string_view body = input.substr(0, static_cast<size_t>(std::min<uint64_t>(input.size(), contentLength)));

    camsim::MultipartReader reader(contentType, contentLength);
    size_t fed = 0;
    for (size_t k = 0; fed < body.size(); ++k) {
        const size_t piece = std::min(sizes[k % sizes.size()], body.size() - fed);
        reader.Feed(reinterpret_cast<const uint8_t*>(body.data() + fed), piece);
        fed += piece;
    }
    const camsim::UploadRecord record = reader.Finish();
    FUZZ_CHECK(record.fileSize <= body.size());
    FUZZ_CHECK(record.fileStart.size() == std::min<uint64_t>(record.fileSize, camsim::UPLOAD_KEPT_BYTES));
    FUZZ_CHECK(body.substr(0, record.partHead.size()) == record.partHead);
    if (record.wellFormed) {
        FUZZ_CHECK(body.size() == contentLength);
        FUZZ_CHECK(record.partHead.size() + record.fileSize < contentLength);
        const std::string_view file = body.substr(record.partHead.size(), record.fileStart.size());
        FUZZ_CHECK(file == std::string_view(reinterpret_cast<const char*>(record.fileStart.data()),
                                            record.fileStart.size()));
    }
    return 0;
}
