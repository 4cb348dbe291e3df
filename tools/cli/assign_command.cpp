// SPDX-License-Identifier: GPL-3.0-or-later
#include "assign_command.h"

#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <optional>

#include "app/address_plan.h"
#include "app/camera_table.h"
#include "assign_options.h"
#include "assign_report.h"
#include "cli.h"
#include "default_address.h"
#include "discovery/discovery_control.h"
#include "discovery/discovery_messages.h"
#include "discovery_collector.h"
#include "netcard/net_card_info.h"
#include "support/utf8_text.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kSearchAgain = std::chrono::seconds(1);

const char* const kUsage =
    "usage: vistrel-cli assign (--from FILE | --mac MAC ...) --first ADDR [--mask M] [--gateway G]\n"
    "           [--dns1 D] [--dns2 D] [--order list|mac|ip] [--dry-run] --user U\n"
    "           [--password-stdin | --password P] [--bind ADDR] [--parallel N] [--wait SECONDS] [--json]\n";

// The new settings are what the camera must answer with.
bool AnswersWith(const DeviceRecord& seen, const DeviceRecord& proposed)
{
    return FieldText(seen.szIP) == FieldText(proposed.szIP) && FieldText(seen.szMask) == FieldText(proposed.szMask) &&
           FieldText(seen.szGateway) == FieldText(proposed.szGateway) &&
           FieldText(seen.szDns1) == FieldText(proposed.szDns1) &&
           FieldText(seen.szDns2) == FieldText(proposed.szDns2) && seen.byDhcp == proposed.byDhcp;
}

enum class Stage { Queued, InFlight, Waiting, Done };

struct Job {
    PlannedCamera plan;
    AssignRow row;
    Stage stage = Stage::Queued;
    Clock::time_point sentAt;
    size_t postedAs = 0;  // its place among the requests handed to the worker
};

class AssignSession {
public:
    AssignSession(const AssignOptions& options, const CliInput& input, std::ostream& out, std::ostream& err,
                  IAdapterReader* reader, const AssignTimes& times)
        : m_options(options), m_input(input), m_out(out), m_err(err), m_reader(reader), m_times(times)
    {
    }
    ~AssignSession() { StopDiscovery(m_engine, m_worker); }

    int Run();

private:
    int Fail(const std::string& message, int code)
    {
        StopDiscovery(m_engine, m_worker);
        m_err << "vistrel-cli assign: " << message << '\n';
        return code;
    }
    void Say(const std::string& line)
    {
        if (!m_options.json)
            m_out << line << std::endl;
    }
    bool Search();
    int Send();
    void Finish(Job& job, AssignResult result, const std::string& why);
    int Report(bool stopped);
    Job* JobOf(const DeviceRecord& record)
    {
        const auto found = m_byMac.find(MacText(record));
        return found == m_byMac.end() ? nullptr : &m_jobs[found->second];
    }

    const AssignOptions& m_options;
    const CliInput& m_input;
    std::ostream& m_out;
    std::ostream& m_err;
    IAdapterReader* m_reader;
    AssignTimes m_times;

    DiscoveryCollector m_collector;
    const StopWakeup m_wakeOnStop{m_input, [this] { m_collector.Interrupt(); }};
    CFindH264Cam m_engine;
    CUpdateThread m_worker;
    std::string m_bindIp;
    bool m_stopped = false;
    bool m_socketFailed = false;
    std::map<std::string, DeviceRecord> m_heard;  // every device of the first search, by MAC and address
    std::vector<Job> m_jobs;                      // in the plan's order
    std::map<std::string, size_t> m_byMac;
    std::vector<AssignRow> m_absent;
    size_t m_posted = 0;
};

bool AssignSession::Search()
{
    std::map<std::string, bool> wanted;
    for (const AssignCamera& camera : m_options.cameras)
        wanted[camera.mac] = false;
    size_t missing = wanted.size();
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(m_times.findSeconds);
    while (!StopRequested(m_input) && Clock::now() < deadline) {
        std::optional<DiscoveryReport> report = m_collector.Next(deadline);
        if (!report)
            continue;
        if (report->kind == ReportKind::WorkerFailure && report->code == DISCOVERY_EVENT_SOCKET_FAILED) {
            m_socketFailed = true;
            return false;
        }
        if (report->kind != ReportKind::SearchReply)
            continue;
        const DeviceRecord& record = *report->record;
        m_heard[CameraKey(record)] = record;
        const auto found = wanted.find(MacText(record));
        if (found != wanted.end() && !found->second) {
            found->second = true;
            if (--missing == 0)
                deadline = std::min(deadline, Clock::now() + std::chrono::milliseconds(m_times.othersMilliseconds));
        }
    }
    m_stopped = StopRequested(m_input);
    return !m_stopped;
}

void AssignSession::Finish(Job& job, AssignResult result, const std::string& why)
{
    job.stage = Stage::Done;
    job.row.result = result;
    Say(job.row.mac + " " + vistrel::PrintableText(job.row.from) + " -> " + job.row.to + ": " +
        AssignResultName(result) + (why.empty() ? "" : " (" + why + ")"));
}

int AssignSession::Send()
{
    std::deque<size_t> queue;
    for (size_t i = 0; i < m_jobs.size(); ++i) {
        if (m_jobs[i].stage == Stage::Queued)
            queue.push_back(i);
    }
    int inFlight = 0;
    size_t open = queue.size();  // cameras not done yet
    Clock::time_point nextSearch = Clock::time_point::max();
    const auto holdFor = std::chrono::milliseconds(m_times.inFlightMilliseconds);
    const auto waitFor = std::chrono::seconds(m_options.waitSeconds);
    while (open > 0) {
        if (StopRequested(m_input)) {
            m_stopped = true;
            break;
        }
        while (inFlight < m_options.parallel && !queue.empty()) {
            Job& job = m_jobs[queue.front()];
            queue.pop_front();
            // Broadcast: the camera may sit outside this computer's subnet,
            // as a factory address usually does. Its answer counts from its
            // current address and MAC alone.
            const SetTarget target{std::string(FieldText(job.plan.current.szIP)), false};
            if (!m_worker.PostThreadMessage(WM_SEND_SET, std::make_unique<DeviceRecord>(job.plan.proposed),
                                            target)) {
                m_socketFailed = true;
                break;
            }
            job.stage = Stage::InFlight;
            job.sentAt = Clock::now();
            job.postedAs = m_posted++;
            ++inFlight;
            if (nextSearch == Clock::time_point::max())
                nextSearch = Clock::now() + kSearchAgain;
        }
        if (m_socketFailed)
            break;

        Clock::time_point wake = nextSearch;
        for (const Job& job : m_jobs) {
            if (job.stage == Stage::InFlight)
                wake = std::min(wake, job.sentAt + holdFor);
            if (job.stage == Stage::InFlight || job.stage == Stage::Waiting)
                wake = std::min(wake, job.sentAt + waitFor);
        }
        std::optional<DiscoveryReport> report = m_collector.Next(wake);
        const Clock::time_point now = Clock::now();
        if (now >= nextSearch) {
            // One search serves every camera waiting; the worker's own
            // rounds come only every two seconds.
            m_worker.PostThreadMessage(WM_SEARCH_NOW);
            nextSearch = now + kSearchAgain;
        }
        if (report && report->kind == ReportKind::WorkerFailure && report->code == DISCOVERY_EVENT_SOCKET_FAILED) {
            m_socketFailed = true;
            break;
        }
        if (report && report->kind == ReportKind::SetResult && report->record) {
            Job* job = JobOf(*report->record);
            if (job && (job->stage == Stage::InFlight || job->stage == Stage::Waiting)) {
                if (job->stage == Stage::InFlight)
                    --inFlight;
                if (report->code == SET_ERR_AUTH || report->code == SET_ERR_RIGHTS) {
                    Finish(*job, AssignResult::Refused,
                           report->code == SET_ERR_AUTH ? "the camera refused the account or password"
                                                        : "the account lacks the rights to change settings");
                    --open;
                } else {
                    job->stage = Stage::Waiting;
                }
            }
        } else if (report && report->kind == ReportKind::SearchReply) {
            Job* job = JobOf(*report->record);
            if (job && (job->stage == Stage::InFlight || job->stage == Stage::Waiting) &&
                AnswersWith(*report->record, job->plan.proposed)) {
                if (job->stage == Stage::InFlight)
                    --inFlight;
                Finish(*job, AssignResult::Confirmed, "");
                --open;
            }
        }
        for (Job& job : m_jobs) {
            if (job.stage == Stage::InFlight && now >= job.sentAt + holdFor) {
                job.stage = Stage::Waiting;  // no answer yet: it may still come, but frees the place
                --inFlight;
            }
            if (job.stage == Stage::Waiting && now >= job.sentAt + waitFor) {
                Finish(job, AssignResult::NotConfirmed,
                       "no answer with the new settings within " + std::to_string(m_options.waitSeconds) + " s");
                --open;
            }
        }
    }
    // Once the worker has ended, its count says which requests left: it
    // sends them in the order they were handed over.
    StopDiscovery(m_engine, m_worker);
    const uint64_t sent = m_worker.SetRequestsSent();
    for (Job& job : m_jobs) {
        if (job.stage == Stage::Queued || (job.stage != Stage::Done && job.postedAs >= sent))
            job.row.result = AssignResult::NotSent;
        else if (job.stage != Stage::Done)
            job.row.result = AssignResult::NotConfirmed;
    }
    return Report(m_stopped);
}

int AssignSession::Report(bool stopped)
{
    std::vector<AssignRow> rows;
    for (const Job& job : m_jobs)
        rows.push_back(job.row);
    rows.insert(rows.end(), m_absent.begin(), m_absent.end());
    bool allGood = true;
    for (const AssignRow& row : rows)
        allGood = allGood && (row.result == AssignResult::Confirmed || row.result == AssignResult::InPlace);
    if (m_options.json) {
        PrintAssignJson(m_out, rows, true);
    } else {
        m_out << '\n';
        PrintAssignTable(m_out, rows);
    }
    if (stopped) {
        m_err << "vistrel-cli assign: stopped; cameras not yet sent were left untouched (not-sent), those sent "
                 "and not confirmed may still change\n";
        return CLI_STOPPED;
    }
    if (m_socketFailed)
        m_err << "vistrel-cli assign: the discovery socket failed: " << std::strerror(m_engine.LastError()) << '\n';
    return allGood ? CLI_OK : CLI_FAILED;
}

const AdapterInfo* AdapterWith(const std::vector<AdapterInfo>& adapters, const std::string& ip)
{
    for (const AdapterInfo& a : adapters) {
        if (a.strIP == ip)
            return &a;
    }
    return nullptr;
}

std::string PlanRefusalText(const AddressPlan& plan, const RangeSettings& range)
{
    std::string text;
    switch (plan.refusal) {
    case PlanRefusal::None:
        break;
    case PlanRefusal::BadRange:
        for (const SettingFinding& f : plan.rangeFindings)
            text += (text.empty() ? "" : "; ") + SettingFindingText(f);
        break;
    case PlanRefusal::OutOfAddresses:
        text = "the subnet of " + range.first + " mask " + range.mask + " has too few free addresses from " +
               range.first + " upward: " + std::to_string(plan.missing) + " missing";
        break;
    case PlanRefusal::CameraFindings:
        for (const PlannedCamera& p : plan.cameras) {
            for (const SettingFinding& f : p.findings)
                text += (text.empty() ? "" : "; ") + MacText(p.current) + " to " +
                        std::string(FieldText(p.proposed.szIP)) + ": " + SettingFindingText(f);
        }
        break;
    }
    return text;
}

int AssignSession::Run()
{
    m_bindIp = m_options.bindIp.empty() ? DefaultBindAddress() : m_options.bindIp;
    if (m_bindIp.empty())
        return Fail("no network interface with an IPv4 address; use --bind ADDR", CLI_FAILED);
    std::vector<AdapterInfo> adapters;
    CNetCardInfo(m_reader).EnumAdapters(adapters);
    const AdapterInfo* adapter = AdapterWith(adapters, m_bindIp);
    RangeSettings range;
    range.first = m_options.first;
    range.order = m_options.order;
    if (!m_options.mask && !adapter)
        return Fail("no adapter has the address " + m_bindIp + " to take the mask from; give --mask", CLI_BAD_ARGUMENTS);
    range.mask = m_options.mask.value_or(adapter ? adapter->strMask : "");
    range.gateway = m_options.gateway.value_or(adapter ? adapter->strGateway : "");
    range.dns1 = m_options.dns1.value_or(adapter ? adapter->strDns1 : "");
    range.dns2 = m_options.dns2.value_or(adapter ? adapter->strDns2 : "");

    if (StartDiscovery(m_engine, m_worker, m_bindIp, &m_collector) != DiscoveryStartResult::Started)
        return Fail("cannot start the discovery threads (too many threads or too little memory?)", CLI_FAILED);
    Say("searching from " + m_bindIp + " for " + std::to_string(m_options.cameras.size()) + " cameras");
    if (!Search()) {
        if (m_stopped)
            return Fail("stopped during the search; nothing was sent", CLI_STOPPED);
        return Fail("cannot open the discovery socket on " + m_bindIp + ": " + std::strerror(m_engine.LastError()),
                    CLI_FAILED);
    }

    std::vector<DeviceRecord> devices;
    std::map<std::string, std::vector<const DeviceRecord*>> byMac;
    for (const auto& [key, record] : m_heard) {
        devices.push_back(record);
        byMac[MacText(record)].push_back(&record);
    }
    std::vector<DeviceRecord> cameras;
    std::map<std::string, const AssignCamera*> listed;
    for (const AssignCamera& camera : m_options.cameras) {
        listed[camera.mac] = &camera;
        const auto found = byMac.find(camera.mac);
        if (found == byMac.end()) {
            m_absent.push_back({camera.mac, camera.name, camera.listedIp, "", AssignResult::Absent});
            continue;
        }
        if (found->second.size() > 1) {
            std::string addresses;
            for (const DeviceRecord* device : found->second)
                addresses += (addresses.empty() ? "" : " and ") + vistrel::PrintableText(FieldText(device->szIP));
            return Fail("the MAC " + camera.mac + " answers from " + addresses +
                            ": more than one device has it, and a request to it would change them all; change them "
                            "one by one with set --at; nothing was sent",
                        CLI_BAD_ARGUMENTS);
        }
        DeviceRecord record = *found->second.front();
        PutFieldText(record.szAccount, ConnText(m_options.account.conn.szUser));
        PutFieldText(record.szPassword, ConnText(m_options.account.conn.szPassword));
        cameras.push_back(record);
    }
    for (const AssignRow& row : m_absent)
        m_err << "vistrel-cli assign: " << row.mac << " did not answer; left out\n";

    std::vector<std::string> computer = LocalIPv4Addresses();
    computer.push_back(m_bindIp);
    const AddressPlan plan = PlanAddresses(cameras, range, devices, computer, m_bindIp);
    if (plan.refusal != PlanRefusal::None)
        return Fail("the plan is refused: " + PlanRefusalText(plan, range) + "; nothing was sent", CLI_BAD_ARGUMENTS);

    for (const PlannedCamera& p : plan.cameras) {
        Job job;
        job.plan = p;
        job.row = {MacText(p.current), std::string(FieldText(p.current.szName)),
                   std::string(FieldText(p.current.szIP)), std::string(FieldText(p.proposed.szIP)),
                   AssignResult::Planned};
        if (p.inPlace) {
            job.stage = Stage::Done;
            job.row.result = AssignResult::InPlace;
        }
        m_byMac[job.row.mac] = m_jobs.size();
        m_jobs.push_back(std::move(job));
    }

    if (m_options.dryRun) {
        StopDiscovery(m_engine, m_worker);
        std::vector<AssignRow> rows;
        for (const Job& job : m_jobs)
            rows.push_back(job.row);
        rows.insert(rows.end(), m_absent.begin(), m_absent.end());
        if (m_options.json)
            PrintAssignJson(m_out, rows, false);
        else
            PrintAssignTable(m_out, rows);
        return m_absent.empty() ? CLI_OK : CLI_FAILED;
    }
    Say("sending to " + std::to_string(m_jobs.size()) + " cameras, at most " + std::to_string(m_options.parallel) +
        " at once, mask " + range.mask + ", gateway " + (range.gateway.empty() ? "none" : range.gateway));
    return Send();
}

}  // namespace

int RunAssign(const std::vector<std::string>& args, const CliInput& input, std::ostream& out, std::ostream& err)
{
    return RunAssignWith(args, input, out, err, nullptr);
}

int RunAssignWith(const std::vector<std::string>& args, const CliInput& input, std::ostream& out, std::ostream& err,
                  IAdapterReader* reader, AssignTimes times)
{
    AssignOptions options;
    if (!ParseAssignOptions(args, input, options, err)) {
        err << kUsage;
        return CLI_BAD_ARGUMENTS;
    }
    AssignSession session(options, input, out, err, reader, times);
    return session.Run();
}
