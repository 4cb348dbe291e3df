// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/address_assignment.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <optional>

#include "app/camera_table.h"
#include "discovery/discovery_control.h"
#include "discovery/discovery_messages.h"

namespace {

using Clock = std::chrono::steady_clock;

// One search serves every camera waiting; the worker's own rounds come only
// every two seconds.
constexpr auto kSearchAgain = std::chrono::seconds(1);
// How long Run waits for the worker to report a local port before posting anyway; kSocketPoll is
// the collector wait of each look.
constexpr auto kSocketTime = std::chrono::seconds(3);
constexpr auto kSocketPoll = std::chrono::milliseconds(10);

// Queued: not handed to the worker. InFlight: handed over and holding one of the `parallel`
// places. Waiting: its place freed, still open until waitSeconds. Done: its result is final.
enum class Stage { Queued, InFlight, Waiting, Done };

struct Job {
    const PlannedCamera* plan = nullptr;
    Stage stage = Stage::Queued;
    // Both the place timeout (inFlightMilliseconds) and the confirmation timeout (waitSeconds)
    // count from this moment.
    Clock::time_point sentAt;
    size_t postedAs = 0;  // its place among the requests handed to the worker
};

}  // namespace

// The MAC is not compared here: Run has already matched the report to a job by MAC.
bool AnswersWith(const DeviceRecord& seen, const DeviceRecord& proposed)
{
    return FieldText(seen.szIP) == FieldText(proposed.szIP) && FieldText(seen.szMask) == FieldText(proposed.szMask) &&
           FieldText(seen.szGateway) == FieldText(proposed.szGateway) &&
           FieldText(seen.szDns1) == FieldText(proposed.szDns1) &&
           FieldText(seen.szDns2) == FieldText(proposed.szDns2) && seen.byDhcp == proposed.byDhcp;
}

// Every enumerator has a case; "unknown" comes only from a value outside the enumeration.
const char* AssignResultName(AssignResult result)
{
    switch (result) {
    case AssignResult::Planned: return "planned";
    case AssignResult::Confirmed: return "confirmed";
    case AssignResult::InPlace: return "in-place";
    case AssignResult::Refused: return "refused";
    case AssignResult::NotConfirmed: return "not-confirmed";
    case AssignResult::NotSent: return "not-sent";
    case AssignResult::Absent: return "absent";
    }
    return "unknown";
}

// Run also stops the threads, so after a run this is a second stop.
AddressAssignment::~AddressAssignment()
{
    StopDiscovery(m_engine, m_worker);
}

bool AddressAssignment::Start(const std::string& bindIp)
{
    // Only Started counts; the worker's reports go to m_collector, which Search and Run read.
    return StartDiscovery(m_engine, m_worker, bindIp, &m_collector) == DiscoveryStartResult::Started;
}

void AddressAssignment::Cancel()
{
    // Only a flag: Run sees it on its next loop pass.
    m_cancel.store(true);
}

void AddressAssignment::Stop()
{
    m_stop.store(true);
    // Interrupt lets a collector wait end early, so the flag is seen without waiting for the
    // deadline.
    m_collector.Interrupt();
}

// Duplicate MACs in `wanted` collapse into one map entry, so `missing` counts distinct MACs. With
// `wanted` empty, `missing` starts at 0, the deadline never shortens, and the search listens the
// full findSeconds.
bool AddressAssignment::Search(const std::vector<std::string>& wanted, int findSeconds, int othersMilliseconds,
                               std::map<std::string, DeviceRecord>& heard)
{
    std::map<std::string, bool> found;
    for (const std::string& mac : wanted)
        found[mac] = false;
    size_t missing = found.size();
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(findSeconds);
    while (!StopAsked() && Clock::now() < deadline) {
        std::optional<DiscoveryReport> report = m_collector.Next(deadline);
        if (!report)
            continue;
        // A socket failure ends the search at once and is kept for SocketFailed.
        if (report->kind == ReportKind::WorkerFailure && report->code == DISCOVERY_EVENT_SOCKET_FAILED) {
            m_socketFailed = true;
            return false;
        }
        if (report->kind != ReportKind::SearchReply)
            continue;
        const DeviceRecord& record = *report->record;
        // Every reply is kept, wanted or not; a later reply under the same key replaces the
        // earlier one.
        heard[CameraKey(record)] = record;
        // Only the first reply from each wanted MAC lowers `missing`. Example: findSeconds 10 and
        // othersMilliseconds 1500, with the last wanted MAC heard at 4 s: listening ends at 5.5 s,
        // never past 10 s.
        const auto seen = found.find(MacText(record));
        if (seen != found.end() && !seen->second) {
            seen->second = true;
            if (--missing == 0)
                deadline = std::min(deadline, Clock::now() + std::chrono::milliseconds(othersMilliseconds));
        }
    }
    // True on a timeout too, even if some wanted MAC never answered; the caller compares `heard`
    // with `wanted`.
    return !StopAsked();
}

// One thread posts set requests while places are free, sleeps on the collector until the earliest
// timer, and settles jobs from set results and search replies. Results are final only after the
// worker is stopped at the end.
AssignmentEnd AddressAssignment::Run(const std::vector<PlannedCamera>& plan, const AssignmentTimes& times,
                                     IAssignmentObserver* observer, std::vector<AssignResult>& results)
{
    results.assign(plan.size(), AssignResult::Planned);
    std::vector<Job> jobs(plan.size());
    std::map<std::string, size_t> byMac;
    std::deque<size_t> queue;
    for (size_t i = 0; i < plan.size(); ++i) {
        jobs[i].plan = &plan[i];
        // If two plan entries share a current MAC, the later index wins, and every report for that
        // MAC reaches only that job.
        byMac[MacText(plan[i].current)] = i;
        // Cameras in place are never queued and not counted in `open`; with all in place, the main
        // loop does not run.
        if (plan[i].inPlace) {
            jobs[i].stage = Stage::Done;
            results[i] = AssignResult::InPlace;
        } else {
            queue.push_back(i);
        }
    }
    // Reports for a MAC outside the plan give null and are ignored.
    const auto jobOf = [&](const DeviceRecord& record) -> Job* {
        const auto found = byMac.find(MacText(record));
        return found == byMac.end() ? nullptr : &jobs[found->second];
    };
    const auto finish = [&](Job& job, AssignResult result, const std::string& why) {
        job.stage = Stage::Done;
        // The job's position in `jobs` is its index in `plan` and `results` alike.
        const size_t index = static_cast<size_t>(&job - jobs.data());
        results[index] = result;
        if (observer)
            observer->OnFinished(index, result, why);
    };

    // The worker opens the socket with its first search; a request handed
    // over before that would find no socket and never leave.
    const Clock::time_point socketBy = Clock::now() + kSocketTime;
    // After kSocketTime the run gives up waiting and posts anyway; requests that then never leave
    // end as NotSent through the worker's count.
    while (m_engine.LocalPort() == 0 && !StopAsked() && !m_socketFailed && Clock::now() < socketBy) {
        std::optional<DiscoveryReport> report = m_collector.Next(Clock::now() + kSocketPoll);
        if (report && report->kind == ReportKind::WorkerFailure && report->code == DISCOVERY_EVENT_SOCKET_FAILED)
            m_socketFailed = true;
    }

    int inFlight = 0;
    size_t open = queue.size();  // cameras not done yet
    size_t posted = 0;
    bool stopped = false;
    bool cancelled = false;
    Clock::time_point settleBy = Clock::time_point::max();  // once cancelled: the last search round to wait for
    // No search round until the first request is handed over.
    Clock::time_point nextSearch = Clock::time_point::max();
    const auto holdFor = std::chrono::milliseconds(times.inFlightMilliseconds);
    const auto waitFor = std::chrono::seconds(times.waitSeconds);
    while (open > 0 && !m_socketFailed) {
        if (StopAsked()) {
            stopped = true;
            break;
        }
        // The queue is cleared only once; its jobs stay Queued and end NotSent.
        if (m_cancel.load() && !cancelled) {
            cancelled = true;
            queue.clear();
            // Example: inFlightMilliseconds 3000 puts settleBy 5 s after the cancel, time for held
            // places to lapse and two more search rounds.
            settleBy = Clock::now() + holdFor + 2 * kSearchAgain;
        }
        if (cancelled) {
            bool waiting = false;
            for (const Job& job : jobs)
                waiting = waiting || job.stage == Stage::InFlight || job.stage == Stage::Waiting;
            // The run ends once nothing sent is still open, or once no place is held and settleBy
            // has passed; jobs still open then are settled after the loop.
            if (!waiting || (inFlight == 0 && Clock::now() >= settleBy))
                break;
        }
        // Fills free places from the front of the queue, in plan order.
        while (inFlight < times.parallel && !queue.empty()) {
            Job& job = jobs[queue.front()];
            queue.pop_front();
            // Broadcast: the camera may sit outside this computer's subnet,
            // as a factory address usually does. Its answer counts from its
            // current address and MAC alone.
            const SetTarget target{std::string(FieldText(job.plan->current.szIP)), false};
            // A refused hand-over counts as a socket failure; the job stays Queued and ends
            // NotSent.
            if (!m_worker.PostThreadMessage(WM_SEND_SET, std::make_unique<DeviceRecord>(job.plan->proposed),
                                            target)) {
                m_socketFailed = true;
                break;
            }
            job.stage = Stage::InFlight;
            job.sentAt = Clock::now();
            // Hand-overs are numbered from 0 in order, to be compared with the worker's sent count
            // at the end.
            job.postedAs = posted++;
            ++inFlight;
            if (observer)
                observer->OnSent(static_cast<size_t>(&job - jobs.data()));
            // The first hand-over starts the search rounds, kSearchAgain later.
            if (nextSearch == Clock::time_point::max())
                nextSearch = Clock::now() + kSearchAgain;
        }
        if (m_socketFailed)
            break;

        // Sleeps until the next search round, the settle time, or the earliest place or wait
        // timeout of a sent job, whichever comes first; a report wakes it sooner.
        Clock::time_point wake = std::min(nextSearch, settleBy);
        for (const Job& job : jobs) {
            if (job.stage == Stage::InFlight)
                wake = std::min(wake, job.sentAt + holdFor);
            if (job.stage == Stage::InFlight || job.stage == Stage::Waiting)
                wake = std::min(wake, job.sentAt + waitFor);
        }
        std::optional<DiscoveryReport> report = m_collector.Next(wake);
        const Clock::time_point now = Clock::now();
        // Searches are posted only here, not per camera, so one round can confirm every waiting
        // camera.
        if (now >= nextSearch) {
            m_worker.PostThreadMessage(WM_SEARCH_NOW);
            nextSearch = now + kSearchAgain;
        }
        if (report && report->kind == ReportKind::WorkerFailure && report->code == DISCOVERY_EVENT_SOCKET_FAILED) {
            m_socketFailed = true;
            break;
        }
        // Auth and rights errors finish the job as Refused; any other code leaves it Waiting for a
        // search reply with the new settings.
        if (report && report->kind == ReportKind::SetResult && report->record) {
            Job* job = jobOf(*report->record);
            // Reports for a job still Queued or already Done are ignored.
            if (job && (job->stage == Stage::InFlight || job->stage == Stage::Waiting)) {
                if (job->stage == Stage::InFlight)
                    --inFlight;
                if (report->code == SET_ERR_AUTH || report->code == SET_ERR_RIGHTS) {
                    finish(*job, AssignResult::Refused,
                           report->code == SET_ERR_AUTH ? "the camera refused the account or password"
                                                        : "the account lacks the rights to change settings");
                    --open;
                } else {
                    job->stage = Stage::Waiting;
                }
            }
        } else if (report && report->kind == ReportKind::SearchReply) {
            Job* job = jobOf(*report->record);
            if (job && (job->stage == Stage::InFlight || job->stage == Stage::Waiting) &&
                AnswersWith(*report->record, job->plan->proposed)) {
                if (job->stage == Stage::InFlight)
                    --inFlight;
                finish(*job, AssignResult::Confirmed, "");
                --open;
            }
        }
        // Example: holdFor 3 s and waitFor 20 s: a job sent at t frees its place at t+3 s and ends
        // NotConfirmed at t+20 s without a matching reply; one pass can do both.
        for (Job& job : jobs) {
            if (job.stage == Stage::InFlight && now >= job.sentAt + holdFor) {
                job.stage = Stage::Waiting;  // no answer yet: it may still come, but frees the place
                --inFlight;
            }
            if (job.stage == Stage::Waiting && now >= job.sentAt + waitFor) {
                finish(job, AssignResult::NotConfirmed,
                       "no answer with the new settings within " + std::to_string(times.waitSeconds) + " s");
                --open;
            }
        }
    }
    // Once the worker has ended, its count says which requests left: it
    // sends them in the order they were handed over.
    StopDiscovery(m_engine, m_worker);
    // Read only after StopDiscovery, so the count can no longer grow.
    const uint64_t sent = m_worker.SetRequestsSent();
    for (size_t i = 0; i < jobs.size(); ++i) {
        const Job& job = jobs[i];
        // Example: five handed over and a count of 3: open jobs posted as 3 and 4 never left and
        // become NotSent, while open jobs posted as 0 to 2 become NotConfirmed. Done jobs keep
        // their result.
        if (job.stage == Stage::Queued || (job.stage != Stage::Done && job.postedAs >= sent))
            results[i] = AssignResult::NotSent;
        else if (job.stage != Stage::Done)
            results[i] = AssignResult::NotConfirmed;
    }
    // A stop outranks a socket failure, and a socket failure outranks a cancel.
    if (stopped)
        return AssignmentEnd::Stopped;
    if (m_socketFailed)
        return AssignmentEnd::SocketFailed;
    return cancelled ? AssignmentEnd::Cancelled : AssignmentEnd::Finished;
}
