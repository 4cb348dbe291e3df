// SPDX-License-Identifier: GPL-3.0-or-later
// The discovery socket: a thread that feeds received datagrams to the
// responder and sends its replies when they are due.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <thread>

#include "discovery_responder.h"
#include "send_schedule.h"
#include "simulator_options.h"

namespace camsim {

class UdpResponder {
public:
    UdpResponder(DiscoveryResponder& responder, const SimulatorOptions& options);
    ~UdpResponder();

    UdpResponder(const UdpResponder&) = delete;
    UdpResponder& operator=(const UdpResponder&) = delete;

    // Binds 0.0.0.0:port and starts the thread; false with the reason otherwise.
    bool Start(std::string* why);
    // Wakes the thread, waits for it, then closes the socket. Replies still
    // waiting for their time are dropped.
    void Stop();

    uint16_t Port() const { return m_port; }
    uint64_t RepliesSent() const { return m_repliesSent.load(); }
    uint64_t JunkSent() const { return m_junkSent.load(); }
    uint64_t SendErrors() const { return m_sendErrors.load(); }

private:
    void Run();
    void ReceiveAvailable();
    void Schedule(Response& response, const sockaddr_in& from);
    // The address to send a camera's reply from: its own when this computer
    // has it (the simulated networks), else 0 for the route's choice.
    in_addr SourceFor(const std::string& address);
    void Log(const Response& response, const sockaddr_in& from, size_t count);
    // False when the socket is full and the thread must wait for it.
    bool SendDue();
    bool SendBatch(std::vector<PendingDatagram>& batch);
    void CountSent(const PendingDatagram& datagram);
    void CloseAll();

    DiscoveryResponder& m_responder;
    const SimulatorOptions m_options;
    SendSchedule m_schedule;
    int m_socket = -1;
    int m_wake = -1;
    uint16_t m_port = 0;
    std::thread m_thread;
    std::map<std::string, in_addr> m_sources;  // SourceFor's answers
    std::atomic<uint64_t> m_repliesSent{0};
    std::atomic<uint64_t> m_junkSent{0};
    std::atomic<uint64_t> m_sendErrors{0};
};

}  // namespace camsim
