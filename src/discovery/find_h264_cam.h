// SPDX-License-Identifier: GPL-3.0-or-later
// The discovery engine: owns the UDP socket of the discovery protocol, sends
// search and set requests to the limited broadcast address, and runs a receive
// thread that decodes every reply and hands it to the owner's callback.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "discovery/device_record.h"
#include "discovery/discovery_codec.h"
#include "discovery/discovery_sender.h"
#include "discovery/set_reply_filter.h"

namespace vistrel {
class DatagramBatch;
}

// kind SearchReply: record is the decoded camera, code is 4. kind SetReply: code
// is the camera's result code, whatever its value, and record holds the reply's
// device block only. The kind travels apart from the code, since a camera (or
// any host on the LAN) may send any result code. The record is valid only
// during the call.
using DiscoveryNotify = void (*)(ReplyKind kind, int32_t code, const DeviceRecord* record, void* user);

constexpr uint16_t DISCOVERY_CAMERA_PORT = 8600;
constexpr uint16_t DISCOVERY_LOCAL_PORT = 8601;
// Room for a burst of replies from thousands of cameras while the receive
// thread is busy; the kernel caps it at its own limit (net.core.rmem_max).
constexpr int DISCOVERY_RECV_BUFFER_BYTES = 4 * 1024 * 1024;
constexpr int DISCOVERY_SEND_TIMEOUT_MS = 2000;
constexpr int DISCOVERY_RECV_TIMEOUT_MS = 1000;

class CFindH264Cam : public IDiscoverySender {
public:
    CFindH264Cam();
    // Stops whatever the owner left running.
    ~CFindH264Cam() override;
    CFindH264Cam(const CFindH264Cam&) = delete;
    CFindH264Cam& operator=(const CFindH264Cam&) = delete;

    void SetBindIPAddr(const std::string& ip);
    // 1 when the receive thread runs, 0 when it could not be started.
    int OpenListenThread(DiscoveryNotify pfnNotify, void* pNotifyUser);
    void CloseListenThread();

    int InitSocket();
    void UninitSocket();
    int SendSearch();
    // True while the bound address has gone from this computer (after the
    // socket had worked on it): the engine reopens at every search.
    bool AddressGone() const { return m_bAddressGone.load(); }
    // Set results count only from a camera a set request went to: its MAC
    // where the reply carries one, and, when the target names it, the
    // address it had or the one the request gives it.
    int SendSet(const DeviceRecord& record, const SetTarget& target) override;
    int SendSet(const DeviceRecord& record) { return SendSet(record, SetTarget{}); }
    // 0 when the search went out; 1 when the socket cannot be opened on an
    // address that never worked; 2 when the search could not be sent. Once the
    // socket has worked, the bound address vanishing is said once (2) and
    // the searches until it is back count as sent (0), so the owner's list
    // ages as usual while the engine reopens the socket at every search.
    int Search() override;

    // Forgets the socket and the callback before CloseListenThread; part of the
    // stop sequence after the worker has stopped.
    void ResetBeforeClose();

    // For diagnostics and tests: the bound local port (0 without a socket) and
    // the receive buffer the kernel granted (0 without a socket).
    uint16_t LocalPort();
    int ReceiveBufferBytes();
    int LastError() const { return m_nLastError.load(); }
    // The receive buffer asked of the kernel at the next InitSocket, and
    // whether to go past the kernel's limit where the process may; the
    // benchmarks use it to see how an unprivileged desktop user fares.
    void SetReceiveBufferRequest(int bytes, bool force)
    {
        m_nRecvBufferRequest = bytes;
        m_bForceRecvBuffer = force;
    }

private:
    int SearchOnce();
    int AddressGoneResult();
    static int ListenThread(CFindH264Cam* self);
    void ReceiveLoop();
    // Reads every datagram waiting on fd (up to a bound, so that a stop is seen).
    // Returns how many datagrams it read.
    int DrainSocket(vistrel::DatagramBatch& batch, int fd, bool filterInterface, DiscoveryNotify notify,
                    void* user);
    void HandleDatagram(const uint8_t* data, size_t count, const sockaddr_in& from, DiscoveryNotify notify,
                        void* user);
    int SendDatagram(const uint8_t* data, size_t size, const sockaddr_in& to);
    void WakeReceiver();
    // Closes both sockets once the receive thread no longer uses them.
    void ReleaseSockets(std::unique_lock<std::mutex>& lock);

    static constexpr int kNoSocket = -1;

    int m_sock = kNoSocket;           // bound to the adapter's address: sends, and receives unicast replies
    int m_sockBroadcast = kNoSocket;  // bound to 255.255.255.255 on the same port: broadcast replies
    unsigned m_nIfIndex = 0;          // the adapter's interface; broadcast replies from elsewhere are dropped
    sockaddr_in m_addrDest{};
    std::atomic<int> m_bSockReady{0};
    std::atomic<int> m_bStopListen{0};
    std::thread m_hListenThread;
    DiscoveryNotify m_pfnNotify = nullptr;
    void* m_pNotifyUser = nullptr;
    std::atomic<int> m_bStarted{0};
    std::string m_strBindIP;
    bool m_bOpenedOnce = false;  // the socket has worked on m_strBindIP; only the worker's thread uses it
    int m_nLastResult = 0;       // the last Search result; only the worker's thread uses it
    std::atomic<bool> m_bAddressGone{false};
    std::atomic<int> m_nLastError{0};

    SetReplyFilter m_setTargets;

    int m_nRecvBufferRequest = DISCOVERY_RECV_BUFFER_BYTES;
    bool m_bForceRecvBuffer = true;

    // Hand-over of the sockets between the thread that opens and closes them
    // and the receive thread that waits on them: the receive thread marks itself
    // busy while it uses them; closing waits until it is not.
    std::mutex m_sockLock;
    std::condition_variable m_sockChanged;
    bool m_bReceiverBusy = false;
    int m_nSockWaiters = 0;  // threads waiting to close the sockets; the receive thread lets them first
    int m_wakeFd = kNoSocket;  // eventfd: wakes the receive thread out of poll
    // Set as a search leaves, taken by the receive thread: replies are due.
    std::atomic<bool> m_bSearchSent{false};
};
