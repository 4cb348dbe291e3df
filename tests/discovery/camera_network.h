// SPDX-License-Identifier: GPL-3.0-or-later
// A camera network behind an adapter of the test's private network: a veth
// pair whose far end lives in a network namespace of its own, where a child
// process answers search requests as a camera there would.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

class CameraNetwork {
public:
    // adapter: this side's interface (its peer is adapter + "c"); hostIp and
    // cameraIp share a /24. The camera answers by broadcast (as cameras in
    // another subnet do) or to the requester.
    CameraNetwork(std::string adapter, std::string hostIp, std::string cameraIp, uint8_t macLast,
                  bool broadcastReplies);
    ~CameraNetwork();
    CameraNetwork(const CameraNetwork&) = delete;
    CameraNetwork& operator=(const CameraNetwork&) = delete;

    bool Ready() const { return m_ready; }
    const std::string& Adapter() const { return m_adapter; }
    const std::string& HostIp() const { return m_hostIp; }

    // The child's part, in a fresh copy of the test program: moves into a
    // network namespace of its own, waits for its end of the pair, then
    // answers searches until the test closes fromParent.
    [[noreturn]] static void BecomeCamera(const std::string& adapter, const std::string& cameraIp, uint8_t macLast,
                                          bool broadcast, int fromParent, int toParent);

private:

    std::string m_adapter, m_hostIp, m_cameraIp;
    uint8_t m_macLast;
    bool m_broadcast;
    pid_t m_child = -1;
    int m_control = -1;  // closed to end the child
    bool m_ready = false;
};
