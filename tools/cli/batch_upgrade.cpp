// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch_upgrade.h"

#include <chrono>
#include <memory>
#include <optional>

namespace {

// How often the stop request is looked at while jobs run, in real time.
constexpr std::chrono::milliseconds kLoopPoll{20};
constexpr uint32_t kTickMs = 1000;

// The camera of a job may have come back from its restart under another
// address; the window does the same at each tick of its upgrade page.
void FollowCamera(BatchJob& job, const BatchCamera& listed, CameraFollower& follower)
{
    if (!IsFollowed(listed))
        return;
    if (const std::optional<CameraPlace> place = follower.Find(listed.mac, listed.host))
        job.MoveTo(place->host, place->port);
}

}  // namespace

BatchOutcome RunBatchUpgrade(const std::vector<BatchCamera>& cameras, const BatchSettings& settings,
                             ProgressPrinter& printer, const CliInput& input, IClock& clock,
                             CameraFollower* follower)
{
    BatchOutcome outcome;
    outcome.results.resize(cameras.size());
    for (size_t i = 0; i < cameras.size(); ++i)
        outcome.results[i].camera = cameras[i];

    WakeFlag jobEnded;
    // Jobs are made when their turn comes: each engine holds tens of kilobytes.
    std::vector<std::unique_ptr<BatchJob>> jobs(cameras.size());
    std::vector<size_t> running;
    size_t next = 0;
    uint32_t nextTick = clock.TickCount() + kTickMs;
    for (;;) {
        // The table is fed here, on this thread only, so lookups need no lock.
        if (follower)
            follower->Update();
        if (!outcome.stopped && StopRequested(input) && (!running.empty() || next < cameras.size())) {
            outcome.stopped = true;
            for (size_t i : running)
                jobs[i]->Stop();
        }
        for (auto it = running.begin(); it != running.end();) {
            if (!jobs[*it]->HasEnded()) {
                ++it;
                continue;
            }
            jobs[*it]->Join();
            outcome.results[*it] = jobs[*it]->Result();
            jobs[*it].reset();
            it = running.erase(it);
        }
        while (!outcome.stopped && running.size() < static_cast<size_t>(settings.parallel) &&
               next < cameras.size()) {
            jobs[next] = std::make_unique<BatchJob>(cameras[next], settings, printer, clock, jobEnded);
            if (!jobs[next]->Start()) {
                outcome.results[next] = jobs[next]->Result();
                jobs[next].reset();
            } else {
                running.push_back(next);
            }
            ++next;
        }
        if (running.empty() && (outcome.stopped || next == cameras.size()))
            break;
        // Late ticks are made up, so the counters follow the clock.
        while (static_cast<int32_t>(clock.TickCount() - nextTick) >= 0) {
            for (size_t i : running) {
                if (follower && !outcome.stopped)
                    FollowCamera(*jobs[i], cameras[i], *follower);
                jobs[i]->Tick();
            }
            nextTick += kTickMs;
        }
        jobEnded.WaitFor(kLoopPoll);
    }
    return outcome;
}
