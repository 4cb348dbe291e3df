// SPDX-License-Identifier: GPL-3.0-or-later
// A set of simulated cameras answering on the discovery port, in-process: the
// program runs one, and tests start and stop their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "camera_list.h"
#include "discovery_responder.h"
#include "simulator_options.h"
#include "udp_responder.h"
#include "web_server.h"

namespace camsim {

struct SimulatorCounters {
    uint64_t searches = 0;
    uint64_t setRequests = 0;
    uint64_t ignored = 0;      // datagrams that were neither
    uint64_t repliesSent = 0;  // search and set replies
    uint64_t junkSent = 0;     // misbehaviour datagrams
    uint64_t sendErrors = 0;
};

class CameraSimulator {
public:
    CameraSimulator(std::vector<SimCamera> cameras, const SimulatorOptions& options);

    // Refuses outside a private network namespace, or when a port cannot be bound.
    bool Start(std::string* why);
    // Returns once the thread has ended; safe to call when not running.
    void Stop();

    // The bound port, useful when options.port was 0.
    uint16_t Port() const { return m_udp.Port(); }
    // The firmware-information server's port (0 when it does not run).
    uint16_t FirmwarePort() const { return m_web.FirmwarePort(); }
    uint64_t FirmwareRequests() const { return m_web.FirmwareRequests(); }
    // TCP connections the web servers accepted, cameras and firmware server together.
    uint64_t WebConnections() const { return m_web.Connections(); }
    SimulatorCounters Counters() const;
    // Per-camera state, including what set requests changed and the
    // reserved-bytes mismatch count.
    CameraList& Cameras() { return m_cameras; }

private:
    CameraList m_cameras;
    DiscoveryResponder m_responder;
    UdpResponder m_udp;
    const bool m_bWeb;
    WebServer m_web;
};

}  // namespace camsim
