// SPDX-License-Identifier: GPL-3.0-or-later
// The cameras' side of the discovery protocol without a socket: one received
// datagram in, the datagrams the cameras send back out, each with its delay.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "camera_list.h"
#include "misbehaviour.h"
#include "request_parser.h"

namespace camsim {

struct ResponderOptions {
    uint32_t jitterMs = 0;  // each reply waits a random 0..jitterMs
    Misbehaviour misbehave;
    uint32_t seed = 0;  // for jitter and random junk; 0 takes one from the system
    // Another host on the segment that answers every set request, before the
    // camera does, with foreignSetResult and the request's own block, from
    // this address; empty: none.
    std::string foreignSetReplier;
    int32_t foreignSetResult = 0x8001;
};

struct OutgoingDatagram {
    std::vector<uint8_t> bytes;
    uint32_t delayMs = 0;
    bool junk = false;  // asked for by a misbehaviour switch, not a camera's reply
    // The address it leaves from: the camera's own, as real cameras answer;
    // empty: the socket's choice.
    std::string from;
};

// What one camera did with a set request addressed to it.
struct SetOutcome {
    size_t camera;  // index in the list, from 0
    int32_t result;
    bool reservedMismatch;
};

struct Response {
    RequestKind kind = RequestKind::Ignored;
    // Junk first, then camera replies in camera order.
    std::vector<OutgoingDatagram> datagrams;
    std::string targetMac;  // set requests only
    std::vector<SetOutcome> sets;
};

class DiscoveryResponder {
public:
    DiscoveryResponder(CameraList& cameras, const ResponderOptions& options);

    // Not for concurrent calls: one thread serves the discovery port.
    // `destination` is the address the request was sent to: a set request
    // sent to one address reaches only the cameras there; sent to the
    // broadcast address (or empty: unknown) it reaches every camera.
    Response Respond(const uint8_t* data, size_t count, const std::string& destination = {});

    uint64_t Searches() const { return m_searches.load(); }
    uint64_t SetRequests() const { return m_setRequests.load(); }
    uint64_t Ignored() const { return m_ignored.load(); }

private:
    uint32_t Delay();
    void AnswerSearch(Response& response);
    void AnswerSet(const DeviceRecord& block, const uint8_t* data, size_t count, const std::string& destination,
                   Response& response);

    CameraList& m_cameras;
    ResponderOptions m_options;
    std::mt19937 m_random;
    std::atomic<uint64_t> m_searches{0};
    std::atomic<uint64_t> m_setRequests{0};
    std::atomic<uint64_t> m_ignored{0};
};

}  // namespace camsim
