// SPDX-License-Identifier: GPL-3.0-or-later
// Simulated ONVIF cameras on real sockets: one WS-Discovery socket on the
// discovery port answers probes for every camera and sends Hello at start and
// at the end of a reboot, Bye at stop; each camera's device service listens
// on its address and HTTP port. One thread serves everything.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "onvif_device_service.h"
#include "onvif_sim_camera.h"

namespace camsim {

struct OnvifResponderOptions {
    in_addr adapter{};  // joins the discovery group here; 0: 127.0.0.1
    uint16_t port = 3702;
    std::chrono::milliseconds rebootTime{1000};
    std::function<void(const std::string&)> log;
};

class OnvifResponder {
public:
    OnvifResponder(std::vector<OnvifSimCamera> cameras, OnvifResponderOptions options);
    ~OnvifResponder();
    OnvifResponder(const OnvifResponder&) = delete;
    OnvifResponder& operator=(const OnvifResponder&) = delete;

    bool Start(std::string* why);
    // Sends Bye for every camera, then stops the thread and closes the sockets.
    void Stop();

    // The cameras as they are now (addresses after reboots included).
    std::vector<OnvifSimCamera> Cameras() const;
    uint64_t ProbesAnswered() const { return m_probes.load(); }
    // Silent cameras neither answer probes nor say Bye: a pulled cable.
    void SetSilent(bool silent) { m_silent = silent; }

private:
    struct Slot {
        OnvifSimCamera camera;
        int listener = -1;
        std::chrono::steady_clock::time_point back{};  // end of a reboot; listener closed until then
        bool rebooting = false;
    };

    bool OpenListener(Slot& slot, std::string* why);
    void Run();
    void ReadDiscovery();
    void Serve(Slot& slot);
    void Announce(const OnvifSimCamera& camera, bool hello);
    void SendTo(const std::string& text, const sockaddr_in& to);
    void Log(const std::string& line);

    std::vector<Slot> m_slots;
    std::vector<OnvifDeviceService> m_services;
    OnvifResponderOptions m_options;
    int m_udp = -1;
    int m_wake = -1;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_silent{false};
    std::atomic<uint64_t> m_probes{0};
    mutable std::mutex m_lock;  // guards the cameras' settings against Cameras()
};

}  // namespace camsim
