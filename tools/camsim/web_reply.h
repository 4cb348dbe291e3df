// SPDX-License-Identifier: GPL-3.0-or-later
// The bytes a simulated web server sends for an answer, with the faults a
// camera may show (short replies, odd or missing Content-Length, early close).
#pragma once

#include <cstddef>
#include <string>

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
};

// The normal head alone is longer than the 164 bytes the client waits for.
WireReply BuildWireReply(const WebAnswer& answer, HttpMisbehaviour misbehave);

constexpr size_t SHORT_HTTP_REPLY_SIZE = 150;
constexpr size_t BIG_HTTP_BODY_SIZE = 20000;

}  // namespace camsim
