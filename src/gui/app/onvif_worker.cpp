// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/onvif_worker.h"

#include <QMetaObject>

#include <atomic>
#include <system_error>

OnvifWorker::~OnvifWorker()
{
    for (Job& job : m_jobs)
        job.client->Abort();
    for (Job& job : m_jobs)
        job.thread.join();
}

void OnvifWorker::JoinFinished()
{
    for (auto it = m_jobs.begin(); it != m_jobs.end();) {
        if (it->finished->load()) {
            it->thread.join();
            it = m_jobs.erase(it);
        } else {
            ++it;
        }
    }
}

int OnvifWorker::Running() const
{
    int running = 0;
    for (const Job& job : m_jobs)
        running += job.finished->load() ? 0 : 1;
    return running;
}

void OnvifWorker::Start(const std::string& xaddr, const OnvifAccount& account,
                        std::function<std::function<void()>(onvif::DeviceClient&)> work)
{
    JoinFinished();
    Job job;
    job.client = std::make_shared<onvif::DeviceClient>(xaddr, account.user, account.password);
    job.finished = std::make_shared<std::atomic<bool>>(false);
    // The destructor waits for this thread, so the object outlives it; the
    // queued result is dropped if the object is gone when it would run.
    auto run = [this, client = job.client, finished = job.finished, work] {
        std::function<void()> deliver = work(*client);
        QMetaObject::invokeMethod(this, std::move(deliver), Qt::QueuedConnection);
        finished->store(true);
    };
    try {
        job.thread = std::thread(std::move(run));
    } catch (const std::system_error&) {
        // No thread could be had (limits, memory): the call runs with a
        // client that is aborted already, so it ends at once with its failure.
        job.client->Abort();
        QMetaObject::invokeMethod(this, work(*job.client), Qt::QueuedConnection);
        return;
    }
    m_jobs.push_back(std::move(job));
}

void OnvifWorker::ReadSettings(const std::string& xaddr, const OnvifAccount& account, ReadDone done)
{
    Start(xaddr, account, [done = std::move(done)](onvif::DeviceClient& client) -> std::function<void()> {
        onvif::NetworkSettings settings;
        const onvif::OnvifResult result = client.GetNetworkSettings(&settings);
        return [done, result, settings] { done(result, settings); };
    });
}

void OnvifWorker::Apply(const std::string& xaddr, const OnvifAccount& account, OnvifChangePlan plan, ApplyDone done)
{
    Start(xaddr, account,
          [plan = std::move(plan), done = std::move(done)](onvif::DeviceClient& client) -> std::function<void()> {
              bool rebooted = false;
              const onvif::OnvifResult result = ApplyOnvifChange(client, plan, &rebooted);
              return [done, result, rebooted] { done(result, rebooted); };
          });
}
