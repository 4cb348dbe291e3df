// SPDX-License-Identifier: GPL-3.0-or-later
// Finds ONVIF cameras with WS-Discovery: probes from the adapter's address at
// start, on demand and every ten seconds, listens for the answers and for
// Hello and Bye, and keeps the list. A camera leaves after a Bye or after two
// probes it did not answer.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "onvif/onvif_camera.h"

namespace onvif {

constexpr uint16_t kWsDiscoveryPort = 3702;
inline constexpr const char* kWsDiscoveryGroupText = "239.255.255.250";

enum class WsdEvent { Found, Changed, Left };

class WsDiscovery {
public:
    struct Options {
        in_addr adapter{};   // probes go out from this address and its interface
        in_addr mask{};      // picks the XAddr on the adapter's subnet
        in_addr group{};     // 0: 239.255.255.250
        uint16_t port = kWsDiscoveryPort;
        std::chrono::milliseconds probeInterval = std::chrono::seconds(10);
    };
    // Called on the discovery thread; it must return soon and not call Stop.
    using Listener = std::function<void(WsdEvent event, const OnvifCamera& camera)>;

    WsDiscovery() = default;
    ~WsDiscovery();
    WsDiscovery(const WsDiscovery&) = delete;
    WsDiscovery& operator=(const WsDiscovery&) = delete;

    // Opens the sockets, joins the group and starts the thread, which probes at
    // once. False (with errno's text in Error()) when the probe socket cannot
    // be set up; without the discovery port only Hello and Bye go unheard.
    bool Start(const Options& options, Listener listener);
    void Stop();
    // Sends a probe now (from the thread).
    void ProbeNow();

    std::vector<OnvifCamera> Cameras() const;
    const std::string& Error() const { return m_error; }
    // How many probes went out; for tests.
    unsigned ProbesSent() const { return m_probes.load(); }

private:
    struct Entry {
        OnvifCamera camera;
        bool answered = true;
        int missed = 0;
    };

    void Run();
    void SendProbe();
    void ReadDatagrams(int fd);
    void Handle(std::string_view datagram);
    void Notify(WsdEvent event, const OnvifCamera& camera);
    void Wake();
    void CloseSockets();

    Options m_options;
    Listener m_listener;
    std::string m_error;
    int m_socket = -1;    // any port: sends probes, receives the matches
    int m_announce = -1;  // the discovery port: Hello and Bye; -1 when another program holds it alone
    int m_wake = -1;  // eventfd: stop and probe requests
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_probeWanted{false};
    std::atomic<unsigned> m_probes{0};
    mutable std::mutex m_lock;  // guards m_cameras
    std::map<std::string, Entry> m_cameras;
};

}  // namespace onvif
