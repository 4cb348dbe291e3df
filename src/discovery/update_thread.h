// SPDX-License-Identifier: GPL-3.0-or-later
// The discovery worker: a thread that searches every 2000 ms through the
// engine, asks the owner to refresh its list every second search, and sends
// set requests handed to it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "discovery/device_record.h"
#include "discovery/discovery_sender.h"
#include "support/clock.h"
#include "support/message_queue.h"
#include "support/wake_flag.h"

// Receives the worker's messages (WM_REFRESH_LIST, WM_DISCOVERY_EVENT with
// code 1 or 2). Called on the worker thread: an implementation only queues.
class IUpdateOwner {
public:
    virtual void PostOwnerMessage(uint32_t nMessage, uintptr_t wParam) = 0;

protected:
    ~IUpdateOwner() = default;
};

constexpr uint32_t UPDATE_SEARCH_PERIOD_MS = 2000;
constexpr uint32_t UPDATE_REFRESH_DELAY_MS = 200;

class CUpdateThread {
public:
    explicit CUpdateThread(IClock& clock = SystemClock());
    virtual ~CUpdateThread();
    CUpdateThread(const CUpdateThread&) = delete;
    CUpdateThread& operator=(const CUpdateThread&) = delete;

    // False when the thread could not be started (or already runs).
    bool Start(IUpdateOwner* pOwner, IDiscoverySender* pEngine);
    // Returns once the thread has ended; nothing when it is not running.
    void StopWorker();
    bool IsRunning() const { return m_hThread.joinable(); }

    // WM_SEARCH_NOW, or WM_SEND_SET with the record to send and where it goes.
    // False (and the record freed) when the worker is not running.
    bool PostThreadMessage(uint32_t nMessage, std::unique_ptr<DeviceRecord> pRecord = nullptr,
                           SetTarget target = {});

    // Set requests that went out since Start. Final once StopWorker
    // returned: a stop tells by it whether a request left. A request still
    // queued when the stop is asked is never sent.
    uint64_t SetRequestsSent() const { return m_nSetsSent.load(); }

private:
    struct Message {
        uint32_t nMessage;
        std::unique_ptr<DeviceRecord> pRecord;
        SetTarget target;
    };

    static int UpdateThreadProc(CUpdateThread* self);
    void Run();

    std::thread m_hThread;
    IUpdateOwner* m_pOwner = nullptr;
    IDiscoverySender* m_pEngine = nullptr;
    std::atomic<int> m_bExit{0};
    std::atomic<uint64_t> m_nSetsSent{0};

    IClock& m_clock;
    vistrel::MessageQueue<Message> m_queue;
    WakeFlag m_wake;  // raised with every message, so the worker need not poll its queue
    std::mutex m_endLock;
    std::condition_variable m_ended;
    bool m_bEnded = true;
};
