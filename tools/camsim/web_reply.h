// SPDX-License-Identifier: GPL-3.0-or-later
// The bytes a simulated web server sends for an answer, with the faults a
// camera may show (short replies, odd or missing Content-Length, early close).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "sim_camera.h"

namespace camsim {

struct WebAnswer {
    int status = 200;
    std::string body;
};

struct WireReply {
    std::string bytes;
    size_t sendBytes = 0;  // how many of them go out before the connection closes
    bool stall = false;    // the server waits before it closes
    bool reset = false;    // the connection ends with a reset instead of a close
    // Sizes of the writes, in order, with a pause after each but the last;
    // empty: one write.
    std::vector<size_t> pieces;
};

// The normal head alone is longer than the 164 bytes the client waits for.
WireReply BuildWireReply(const WebAnswer& answer, HttpMisbehaviour misbehave);

// "404 Not Found" and the like; "Error" after the number when the reason is unknown.
std::string StatusText(int status);

// An error page as web servers send them, with name=value text (a meta tag,
// values that look like a camera's) that only the status tells apart.
std::string ErrorPage(int status);

constexpr size_t SHORT_HTTP_REPLY_SIZE = 150;
constexpr uint32_t HTTP_PIECE_PAUSE_MS = 40;
constexpr size_t BIG_HTTP_BODY_SIZE = 20000;

}  // namespace camsim
