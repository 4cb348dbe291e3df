// SPDX-License-Identifier: GPL-3.0-or-later
// Sends an address plan to its cameras and confirms each at its new address:
// a bounded number of set requests out at once, confirmations read from
// search rounds shared by every camera waiting. The command line and the
// window both run it; it has its own discovery threads.
#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "app/address_plan.h"
#include "discovery/discovery_collector.h"
#include "discovery/find_h264_cam.h"
#include "discovery/update_thread.h"

enum class AssignResult {
    Planned,       // not run yet (a dry run's plan)
    Confirmed,     // answers at its new address with the new settings
    InPlace,       // already had them: nothing sent
    Refused,       // the camera refused the account (or its rights)
    NotConfirmed,  // sent, but never answered with the new settings
    NotSent,       // stopped, cancelled, or the discovery socket failed, before its turn
    Absent,        // in the list, but not on the LAN
};

// "confirmed", "in-place", ...: the stable names scripts and exports read.
const char* AssignResultName(AssignResult result);

struct AssignmentTimes {
    int parallel = 8;                 // set requests out at once
    int waitSeconds = 20;             // per camera, from its request to its confirmation
    int inFlightMilliseconds = 3000;  // a request without answer stops holding its place
};

// Told about each camera as the run goes; called on the thread that runs it.
class IAssignmentObserver {
public:
    // The camera's set request was handed to the discovery worker.
    virtual void OnSent(size_t index) { (void)index; }
    // The camera is confirmed, refused, or its wait ran out; `why` is a plain
    // English reason, empty when confirmed. Results settled when the run ends
    // (not sent, not confirmed after a stop) come only in Run's results.
    virtual void OnFinished(size_t index, AssignResult result, const std::string& why) = 0;

protected:
    ~IAssignmentObserver() = default;
};

enum class AssignmentEnd {
    Finished,      // every camera settled
    Cancelled,     // Cancel: queued cameras were not sent
    Stopped,       // Stop: ended at once
    SocketFailed,  // the discovery socket failed; the rest were not sent
};

class AddressAssignment {
public:
    // `stop`, when given, is a stop request of the caller's, looked at as
    // Stop's own; a long wait still needs Stop to end at once.
    explicit AddressAssignment(const std::atomic<bool>* stop = nullptr) : m_externalStop(stop) {}
    ~AddressAssignment();
    AddressAssignment(const AddressAssignment&) = delete;
    AddressAssignment& operator=(const AddressAssignment&) = delete;

    // Starts this run's discovery threads on bindIp; false when they do not start.
    bool Start(const std::string& bindIp);
    // The discovery socket's last errno.
    int LastError() const { return m_engine.LastError(); }

    // Listens to the LAN: every device heard (by CameraKey) until each MAC of
    // `wanted` answered and othersMilliseconds more, or findSeconds at most.
    // False when stopped or the socket failed (SocketFailed tells).
    bool Search(const std::vector<std::string>& wanted, int findSeconds, int othersMilliseconds,
                std::map<std::string, DeviceRecord>& heard);

    // Sends the plan's cameras (those in place are left alone) and waits for
    // each; results get one entry per camera of the plan. Stops the discovery
    // threads before it returns.
    AssignmentEnd Run(const std::vector<PlannedCamera>& plan, const AssignmentTimes& times,
                      IAssignmentObserver* observer, std::vector<AssignResult>& results);

    // Any thread. Cancel: nothing more is sent; the run ends once the
    // cameras already sent have answered (or their place timed out) and one
    // more search round could confirm them. Stop: the run ends at once.
    void Cancel();
    void Stop();
    bool StopAsked() const { return m_stop.load() || (m_externalStop && m_externalStop->load()); }
    bool SocketFailed() const { return m_socketFailed; }

private:
    CFindH264Cam m_engine;
    CUpdateThread m_worker;
    DiscoveryCollector m_collector;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_stop{false};
    const std::atomic<bool>* m_externalStop;
    bool m_socketFailed = false;
};

// The new settings are what the camera answers with: its address, mask,
// gateway, DNS servers and DHCP mode.
bool AnswersWith(const DeviceRecord& seen, const DeviceRecord& proposed);
