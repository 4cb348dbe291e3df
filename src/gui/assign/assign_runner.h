// SPDX-License-Identifier: GPL-3.0-or-later
// Runs an address assignment on a thread of its own and tells the window
// about it through queued invocations, so that only the interface thread
// touches the widgets and the window stays responsive meanwhile.
#pragma once

#include <QObject>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/address_assignment.h"

class AssignRunner final : public QObject, private IAssignmentObserver {
    Q_OBJECT

public:
    explicit AssignRunner(QObject* parent = nullptr);
    // Stops a run still going and waits for its thread.
    ~AssignRunner() override;

    // Interface thread. False when a run is going or discovery cannot start
    // on bindIp (nothing was sent then).
    bool Start(const std::string& bindIp, std::vector<PlannedCamera> plan, const AssignmentTimes& times);
    bool Running() const { return m_running; }
    // Send nothing more; the run ends once the cameras sent have answered.
    void Cancel();
    // End at once and wait for the thread: for closing the window mid-run.
    void StopAndWait();

signals:
    void sent(int index);
    void finished(int index, AssignResult result);
    // The run is over: every camera's result, in the plan's order.
    void ended(AssignmentEnd end, const std::vector<AssignResult>& results);

private:
    // IAssignmentObserver, on the run's thread
    void OnSent(size_t index) override;
    void OnFinished(size_t index, AssignResult result, const std::string& why) override;
    void Join();

    std::unique_ptr<AddressAssignment> m_assignment;
    std::thread m_thread;
    bool m_running = false;
};
