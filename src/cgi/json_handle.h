// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the firmware-information document: the latest version, the server the
// camera downloads it from and the file, after a normalisation of our own that
// also accepts keys written without quotes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The longest document read; a longer one is refused rather than cut.
constexpr size_t FIRMWARE_INFO_MAX_BYTES = 255;

struct FirmwareInfo {
    std::string strLatestVer;       // "name"
    std::string strDownloadServer;  // "download_server"
    std::string strDownloadFile;    // "download_file"
};

class CJsonHandle {
public:
    // Strict JSON from the document's comma-separated key:value pieces, or
    // nothing when fewer than two pieces are usable or the document is too long.
    static std::optional<std::string> NormalizeInfoText(std::string_view text);

    // False when the document cannot be normalised or read, or a member read is
    // not a text; a missing member gives an empty text.
    bool ParseFirmwareInfo(std::string_view text, FirmwareInfo& info);
};
