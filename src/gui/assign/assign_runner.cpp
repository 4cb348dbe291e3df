// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/assign/assign_runner.h"

#include <QMetaObject>

AssignRunner::AssignRunner(QObject* parent) : QObject(parent) {}

AssignRunner::~AssignRunner()
{
    StopAndWait();
}

bool AssignRunner::Start(const std::string& bindIp, std::vector<PlannedCamera> plan, const AssignmentTimes& times)
{
    // Refused while a run is going; a thread left joinable is joined first, since assigning over a
    // joinable std::thread would terminate the program.
    if (m_running)
        return false;
    Join();
    m_assignment = std::make_unique<AddressAssignment>();
    // When the assignment cannot start on bindIp, it is dropped and no thread is made.
    if (!m_assignment->Start(bindIp)) {
        m_assignment.reset();
        return false;
    }
    m_running = true;
    m_thread = std::thread([this, plan = std::move(plan), times] {
        std::vector<AssignResult> results;
        const AssignmentEnd end = m_assignment->Run(plan, times, this, results);
        // The end is queued to the object's thread, where the worker is joined and m_running
        // cleared before ended, so handlers of ended see Running false.
        QMetaObject::invokeMethod(
            this,
            [this, end, results] {
                Join();
                m_running = false;
                emit ended(end, results);
            },
            Qt::QueuedConnection);
    });
    return true;
}

void AssignRunner::Cancel()
{
    if (m_assignment)
        m_assignment->Cancel();
}

void AssignRunner::StopAndWait()
{
    if (m_assignment)
        m_assignment->Stop();
    Join();
    m_running = false;
}

void AssignRunner::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void AssignRunner::OnSent(size_t index)
{
    // Called on the run's thread; the signal is emitted later on this object's thread through the
    // queue.
    QMetaObject::invokeMethod(this, [this, index] { emit sent(static_cast<int>(index)); }, Qt::QueuedConnection);
}

void AssignRunner::OnFinished(size_t index, AssignResult result, const std::string& why)
{
    (void)why;
    QMetaObject::invokeMethod(
        this, [this, index, result] { emit finished(static_cast<int>(index), result); }, Qt::QueuedConnection);
}
