// SPDX-License-Identifier: GPL-3.0-or-later
// Discovery on several adapters at once: one receive thread over every
// adapter's sockets and one worker searching them all, so the idle cost does
// not grow with the number of adapters. Each reply says which adapter it
// came in on.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "discovery/device_record.h"
#include "discovery/discovery_sender.h"
#include "discovery/discovery_socket.h"
#include "discovery/set_reply_filter.h"
#include "discovery/update_thread.h"

namespace vistrel {
class DatagramBatch;
}

// An adapter searched: its interface name and the IPv4 address bound.
struct DiscoveryAdapter {
    std::string name;
    std::string ip;
    std::string mask;  // empty when not known
};

// Receives what the search on several adapters reports, besides the worker's
// WM_REFRESH_LIST. Called on the discovery threads: an implementation only queues.
class IAdapterSearchOwner : public IUpdateOwner {
public:
    // A camera answered a search on adapter; the owner keeps or frees the record.
    virtual void PostAdapterReply(std::unique_ptr<DeviceRecord> record, const DiscoveryAdapter& adapter) = 0;
    // A camera asked answered a set request: SET_OK, SET_ERR_AUTH or SET_ERR_RIGHTS.
    virtual void PostAdapterSetReply(int32_t result, const DeviceRecord& block, const DiscoveryAdapter& adapter) = 0;
    // Searching on adapter failed: DISCOVERY_EVENT_SOCKET_FAILED (its address
    // cannot be bound) or DISCOVERY_EVENT_SEND_FAILED. Said once until a
    // search on it works again; the other adapters go on meanwhile.
    virtual void PostAdapterFailure(const DiscoveryAdapter& adapter, int code) = 0;

protected:
    ~IAdapterSearchOwner() = default;
};

class AdapterSearch final : public IDiscoverySender {
public:
    explicit AdapterSearch(IClock& clock = SystemClock());
    ~AdapterSearch() override;
    AdapterSearch(const AdapterSearch&) = delete;
    AdapterSearch& operator=(const AdapterSearch&) = delete;

    // Starts the receive thread and the worker; false when either could not
    // be started (nothing left running).
    bool Start(IAdapterSearchOwner* owner);
    // Returns once both threads have ended and every socket is closed.
    void Stop();

    // Starts searching on an adapter, at once when running. False for an
    // address (or a mask) that is not IPv4, or an address already searched.
    bool AddAdapter(const std::string& name, const std::string& ip, const std::string& mask = "");
    // Stops searching on every adapter with this interface name or address.
    // Returns how many were removed.
    int RemoveAdapter(const std::string& nameOrIp);
    std::vector<DiscoveryAdapter> Adapters() const;

    // The worker's search: on every adapter. Always 0: failures are the
    // adapters' own (PostAdapterFailure), and the list ages as usual.
    int Search() override;
    // On the adapters whose subnet holds the camera's current address
    // (target.currentIp), else on every adapter: the request names the
    // camera by its MAC, so only that camera acts on it. 1 when it went out
    // on at least one.
    int SendSet(const DeviceRecord& record, const SetTarget& target) override;

    // For diagnostics and tests: how many adapters have their sockets open.
    int OpenAdapters() const;

private:
    struct Channel {
        DiscoveryAdapter adapter;
        in_addr address{};
        in_addr mask{};  // 0 when not known
        DiscoverySockets sockets;
        bool openedOnce = false;  // its address worked once: a bind failure later means it went away
        bool gone = false;        // its address is away; reopened quietly at every search
        int lastResult = 0;       // of the previous search on it
    };
    // What the receive thread needs of an open channel for one round.
    struct Listening {
        int fd;
        bool broadcast;
        unsigned ifIndex;
        std::shared_ptr<const DiscoveryAdapter> adapter;
    };

    int SearchOn(Channel& channel, const uint8_t* request, size_t size);
    bool Open(Channel& channel, int& error);
    void Close(Channel& channel);
    bool SendOn(const Channel& channel, const uint8_t* bytes, size_t size, const sockaddr_in& to);
    void Report(Channel& channel, int result);
    void ReceiveLoop();
    int Drain(vistrel::DatagramBatch& batch, const Listening& listening);
    void Handle(const uint8_t* data, size_t count, const sockaddr_in& from, const DiscoveryAdapter& adapter);
    void Wake();
    void PublishLocked();

    IAdapterSearchOwner* m_owner = nullptr;
    CUpdateThread m_worker;
    SetReplyFilter m_setTargets;

    // The adapters: changed by the owner's thread and the worker, both under
    // m_channelsLock; a channel's sockets change only with the receive
    // thread out of poll (m_sockLock and m_receiverBusy).
    mutable std::mutex m_channelsLock;
    std::vector<std::unique_ptr<Channel>> m_channels;

    std::mutex m_sockLock;
    std::condition_variable m_sockChanged;
    bool m_receiverBusy = false;
    int m_sockWaiters = 0;  // threads waiting to close sockets; the receive thread lets them first
    std::vector<Listening> m_listening;  // what the receive thread polls; under m_sockLock
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_searchSent{false};
    int m_wakeFd = -1;
    std::thread m_receiver;
};
