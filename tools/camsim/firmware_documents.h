// SPDX-License-Identifier: GPL-3.0-or-later
// The firmware-information server of the simulation: which document it sends
// for GET firmware/VERSION/cn. No sockets.
#pragma once

#include <map>
#include <string>

#include "http_request.h"
#include "web_reply.h"

namespace camsim {

struct FirmwareServerOptions {
    bool enabled = false;
    std::string address = "127.0.0.250";
    uint16_t port = 80;  // 0 lets the system choose
    // Documents sent as they are, by version; other versions get a built one.
    std::map<std::string, std::string> documents;
    // The version built documents offer (empty: the asked version raised by one).
    std::string latest;
    std::string downloadServer = "127.0.0.250";
    bool bareKeys = false;  // built documents write their keys without quotes
};

// {"name": LATEST, "download_server": SERVER, "download_file": "/firmware/VERSION/LATEST.bin"}
std::string BuildFirmwareDocument(const FirmwareServerOptions& options, const std::string& version);

// GET firmware/VERSION/cn: the document; anything else: 404.
WebAnswer AnswerFirmwareRequest(const FirmwareServerOptions& options, const HttpRequest& request);

}  // namespace camsim
