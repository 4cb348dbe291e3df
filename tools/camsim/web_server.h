// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated web servers on real sockets: one listener per camera on its
// address and HTTP port, and optionally the firmware-information server. A
// thread accepts connections and each connection is served on its own thread.
// A restarting camera's listener is closed, so connections are refused.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "camera_list.h"
#include "camera_web.h"
#include "firmware_documents.h"
#include "support/clock.h"

namespace camsim {

class WebServer {
public:
    WebServer(CameraList& cameras, bool cameraServers, const FirmwareServerOptions& firmware, IClock& clock,
              std::function<void(const std::string&)> log);
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    bool Start(std::string* why);
    // Wakes and joins every thread, then closes every socket.
    void Stop();

    uint16_t FirmwarePort() const { return m_firmwarePort; }
    uint64_t FirmwareRequests() const { return m_firmwareRequests.load(); }
    uint64_t Connections() const { return m_connections.load(); }

private:
    struct Connection {
        std::thread thread;
        std::atomic<bool> done{false};
    };

    bool OpenCameraListener(size_t camera, std::string* why);
    void Run();
    void UpdateRestarts(bool* anyRestarting);
    void Serve(int fd, size_t listener, Connection* connection);
    void ServeRequest(int fd, size_t listener);
    // Waits until fd is readable; false on stop or after timeoutMs.
    bool WaitReadable(int fd, int timeoutMs);
    bool SleepUnlessStopped(uint32_t ms);
    void ReapConnections(bool all);
    void Log(const std::string& line);
    void CloseAll();

    CameraList& m_cameras;
    const bool m_cameraServers;
    const FirmwareServerOptions m_firmware;
    CameraWeb m_web;
    std::function<void(const std::string&)> m_log;

    std::vector<int> m_listeners;  // one per camera, then the firmware server; -1 when closed
    uint16_t m_firmwarePort = 0;
    int m_stop = -1;     // eventfd: written once, readable for good
    int m_changed = -1;  // eventfd: a restart began
    std::thread m_thread;
    std::list<std::unique_ptr<Connection>> m_connectionThreads;
    std::atomic<uint64_t> m_firmwareRequests{0};
    std::atomic<uint64_t> m_connections{0};
};

}  // namespace camsim
