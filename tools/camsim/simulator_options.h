// SPDX-License-Identifier: GPL-3.0-or-later
// How the simulated cameras answer, as chosen on the command line or by a test.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "firmware_documents.h"
#include "misbehaviour.h"
#include "support/clock.h"

namespace camsim {

// The port cameras listen on for discovery requests.
constexpr uint16_t CAMERA_DISCOVERY_PORT = 8600;

enum class ReplyDestination {
    Unicast,    // to the requester's address and port
    Broadcast,  // to 255.255.255.255 at the requester's port, as cameras in another subnet do
};

struct SimulatorOptions {
    uint16_t port = CAMERA_DISCOVERY_PORT;  // 0 lets the system choose
    ReplyDestination replyTo = ReplyDestination::Unicast;
    uint32_t jitterMs = 0;
    // Burst sends every due reply at once, in batches; otherwise replies leave
    // at most one per paceMicros, which a client with a default receive buffer
    // keeps up with.
    bool burst = false;
    uint32_t paceMicros = 100;
    Misbehaviour misbehave;
    uint32_t seed = 0;  // 0: from the system
    // Called from the simulator's thread: a line for every set request whose
    // reserved bytes were not echoed, and with verbose one for every request.
    bool verbose = false;
    std::function<void(const std::string&)> log;

    // A foreign host answering every set request with 0x8001 from this
    // address, before the camera; empty: none.
    std::string foreignSetReplier;

    // Each camera's web server on its address and HTTP port.
    bool http = false;
    FirmwareServerOptions firmware;
    // Measures the cameras' restarts; tests share a fast clock with the client.
    IClock* clock = nullptr;
};

}  // namespace camsim
