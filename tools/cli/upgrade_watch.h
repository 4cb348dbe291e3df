// Watches an upgrade job once a second as the upgrade windows do and prints a
// line for every status it sees, with the seconds counter of the status.
#pragma once

#include <ostream>
#include <string>

#include "cgi/upgrade_handle.h"
#include "support/manual_event.h"

class UpgradeWatch {
public:
    UpgradeWatch(CUpgradeHandle& engine, std::ostream& out) : m_engine(engine), m_out(out) {}

    // The timer callback: nonzero once the job has ended.
    static int32_t Tick(void* user);
    void WaitForEnd() { m_ended.Wait(); }
    int32_t FinalStatus() const { return m_final; }

private:
    int32_t OnTick();
    void PrintLine(int32_t status, int32_t seconds);

    CUpgradeHandle& m_engine;
    std::ostream& m_out;
    CManualEvent m_ended;
    bool m_bPrinted = false;
    int32_t m_last = 0;
    int32_t m_final = UPGD_ST_BEGIN;
};

// The counter of these statuses moves on in the windows; the others stand still.
bool IsCountedStatus(int32_t status);
