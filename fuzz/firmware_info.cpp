// SPDX-License-Identifier: GPL-3.0-or-later
// The firmware-information document from the server: the normalisation that
// also accepts bare keys, and the reading of the three members. The documents
// the simulated server builds must read back to the values it put in.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cgi/json_handle.h"
#include "firmware_documents.h"
#include "fuzz_check.h"

namespace {

void CheckDocument(std::string_view text)
{
    const std::optional<std::string> normalized = CJsonHandle::NormalizeInfoText(text);
    if (normalized) {
        FUZZ_CHECK(normalized->size() >= 2 && normalized->front() == '{' && normalized->back() == '}');
        FUZZ_CHECK(text.size() <= FIRMWARE_INFO_MAX_BYTES);
    }
    FirmwareInfo info;
    const bool read = CJsonHandle().ParseFirmwareInfo(text, info);
    FUZZ_CHECK(!read || normalized);
}

// A text the built document carries inside double quotes unchanged.
bool Plain(std::string_view text)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F || c == '"' || c == '\\' || c == ',' || c == '}')
            return false;
    }
    return true;
}

// Input: asked version, latest version, download server, one a line.
void CheckBuiltDocument(std::string_view input, bool bareKeys)
{
    std::string_view lines[3];
    for (std::string_view& line : lines) {
        const size_t end = input.find('\n');
        line = input.substr(0, end);
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
        if (!Plain(line))
            return;
    }
    camsim::FirmwareServerOptions options;
    options.latest = std::string(lines[1]);
    options.downloadServer = std::string(lines[2]);
    options.bareKeys = bareKeys;
    const std::string version(lines[0]);
    const std::string document = camsim::BuildFirmwareDocument(options, version);
    // Longer documents are refused and longer members dropped, by design.
    if (document.size() > FIRMWARE_INFO_MAX_BYTES)
        return;
    for (size_t start = 0, comma = 0; comma != std::string::npos; start = comma + 1) {
        comma = document.find(',', start);
        if ((comma == std::string::npos ? document.size() : comma) - start > 128)
            return;
    }
    FirmwareInfo info;
    FUZZ_CHECK(CJsonHandle().ParseFirmwareInfo(document, info));
    const std::string latest = options.latest.empty() ? camsim::NextVersion(version) : options.latest;
    FUZZ_CHECK(info.strLatestVer == latest);
    FUZZ_CHECK(info.strDownloadServer == options.downloadServer);
    FUZZ_CHECK(info.strDownloadFile == "/firmware/" + version + "/" + latest + ".bin");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    CheckDocument(input);
    CheckBuiltDocument(input, false);
    CheckBuiltDocument(input, true);
    return 0;
}
