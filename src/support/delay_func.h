// SPDX-License-Identifier: GPL-3.0-or-later
// The delayed-call timer: a thread of its own that, while started, calls an
// owner's callback about once a second until the callback asks it to stop.
// The upgrade windows watch the upgrade engine with it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "support/clock.h"
#include "support/manual_event.h"

// Returns 0 for further calls; anything else ends the timer thread.
using DelayCallback = int32_t (*)(void* pUser);

constexpr uint32_t DELAY_PERIOD_MS = 1000;
constexpr uint32_t DELAY_POLL_MS = 5;

class CDelayFunc {
public:
    explicit CDelayFunc(IClock& clock = SystemClock());
    // Owners call ReleaseTimer first; a thread still running here is released
    // rather than left to end the process.
    virtual ~CDelayFunc();
    CDelayFunc(const CDelayFunc&) = delete;
    CDelayFunc& operator=(const CDelayFunc&) = delete;

    // Creates the idle thread: 1 on success, 0 on failure (also when a thread
    // already exists). The thread does not tick before StartTimer.
    int InitTimer();
    // The first call comes about one period later, then one per period.
    void StartTimer();
    // The pass in progress may still call once; then the thread waits.
    void PauseTimer();
    // Ends and joins the thread; safe when there is none. Never from the
    // callback itself.
    void ReleaseTimer();

    // Set by the owner, before or after InitTimer; no calls while either is null.
    std::atomic<DelayCallback> m_pfnCallback{nullptr};
    std::atomic<void*> m_pUser{nullptr};

private:
    static int ThreadTimer(CDelayFunc* self);
    void ProcessTimer();

    IClock& m_clock;
    std::thread m_hThread;
    std::unique_ptr<CManualEvent> m_hEvent;
    std::atomic<int> m_bExit{0};
    std::atomic<int> m_bRestart{1};
};
