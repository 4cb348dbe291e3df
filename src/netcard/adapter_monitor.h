// SPDX-License-Identifier: GPL-3.0-or-later
// Follows this computer's adapters while the program runs: adapters appearing
// and leaving, going up and down, IPv4 addresses added and removed.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "netcard/adapter_snapshot.h"

class IAdapterReader;

struct AdapterEvent {
    enum class Kind { Added, Removed, Up, Down, AddressAdded, AddressRemoved };
    Kind kind = Kind::Added;
    std::string name;     // interface name
    unsigned index = 0;   // interface index
    std::string address;  // IPv4 address of AddressAdded/AddressRemoved, else empty
    std::string mask;     // its mask, dotted
    bool up = false;      // the adapter is up and has a carrier at the time of the event
};

const char* AdapterEventKindName(AdapterEvent::Kind kind);

using AdapterEventCallback = std::function<void(const AdapterEvent&)>;

// Listens to the kernel's route notifications on a thread of its own that
// sleeps in poll until something changes. Where those cannot be had (a
// sandbox without netlink), it re-reads the adapters through the reader every
// two seconds and reports the differences; that path only sees adapters that
// have an IPv4 address, as the reader does. Loopback is never reported.
// Events come on the monitor's thread, in the order they happened, each change
// once.
class AdapterMonitor {
public:
    // reader: used only when netlink is not available (or forced); not owned,
    // must outlive the monitor. Without one, the Linux reader is used.
    explicit AdapterMonitor(IAdapterReader* reader = nullptr);
    ~AdapterMonitor();
    AdapterMonitor(const AdapterMonitor&) = delete;
    AdapterMonitor& operator=(const AdapterMonitor&) = delete;

    // Starts following. forcePolling skips netlink (tests of the re-read path).
    // False when already running or no thread could be started. The adapters
    // present at start are not reported; Current() gives them.
    bool Start(AdapterEventCallback callback, bool forcePolling = false);
    void Stop();

    bool UsesNetlink() const { return m_netlinkFd >= 0; }
    // The adapters as last known to the monitor.
    AdapterSnapshot Current() const;

    // How often the re-read path looks at the adapters.
    static constexpr int kPollIntervalMs = 2000;

private:
    void Run();
    void RunNetlink();
    void RunPolling();
    void Emit(const std::vector<AdapterEvent>& events);
    void Replace(AdapterSnapshot next);

    IAdapterReader* m_reader;
    AdapterEventCallback m_callback;
    int m_netlinkFd = -1;
    int m_wakeFd = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    mutable std::mutex m_stateLock;
    AdapterSnapshot m_state;
};
