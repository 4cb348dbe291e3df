// SPDX-License-Identifier: GPL-3.0-or-later
#include "assign_command.h"

#include <cstring>
#include <map>

#include "app/address_assignment.h"
#include "app/address_plan.h"
#include "app/camera_table.h"
#include "assign_options.h"
#include "assign_report.h"
#include "cli.h"
#include "default_address.h"
#include "hearing_adapter.h"
#include "listed_adapter.h"
#include "netcard/net_card_info.h"
#include "support/utf8_text.h"

namespace {

// Printed after any parse error, below the parser's own message.
const char* const kUsage =
    "usage: vistrel-cli assign (--from FILE | --mac MAC ...) --first ADDR [--mask M] [--gateway G]\n"
    "           [--dns1 D] [--dns2 D] [--order list|mac|ip] [--dry-run] --user U\n"
    "           [--password-stdin | --password P] [--bind ADDR] [--parallel N] [--wait SECONDS] [--json]\n";

// Run searches, plans and then sends. As the observer of the assignment, it also prints each
// camera's outcome as it arrives.
class AssignSession final : private IAssignmentObserver {
public:
    AssignSession(const AssignOptions& options, const CliInput& input, std::ostream& out, std::ostream& err,
                  IAdapterReader* reader, const AssignTimes& times)
        : m_options(options), m_input(input), m_out(out), m_err(err), m_reader(reader), m_times(times)
    {
    }

    int Run();

private:
    // Without --bind: the address of the adapter the cameras are on.
    int ChooseAdapter();
    int Fail(const std::string& message, int code)
    {
        m_err << "vistrel-cli assign: " << message << '\n';
        return code;
    }
    void Say(const std::string& line)
    {
        // In JSON mode progress goes nowhere, so the output stays one JSON document. std::endl
        // flushes, so progress shows during long waits.
        if (!m_options.json)
            m_out << line << std::endl;
    }
    int Send();
    // IAssignmentObserver
    void OnFinished(size_t index, AssignResult result, const std::string& why) override;
    int Report(bool stopped);

    const AssignOptions& m_options;
    const CliInput& m_input;
    std::ostream& m_out;
    std::ostream& m_err;
    IAdapterReader* m_reader;
    AssignTimes m_times;

    AddressAssignment m_run{m_input.stop};
    // Members initialise in declaration order: m_input comes before m_run, which takes its stop
    // from it, and m_run exists before this wake-up, which calls m_run.Stop, is built.
    const StopWakeup m_wakeOnStop{m_input, [this] { m_run.Stop(); }};
    std::string m_bindIp;
    bool m_socketFailed = false;
    std::map<std::string, DeviceRecord> m_heard;  // every device of the first search, by MAC and address
    std::vector<PlannedCamera> m_plan;
    std::vector<AssignRow> m_rows;  // the plan's cameras, in its order
    std::vector<AssignRow> m_absent;
};

// index is a position in m_plan, which matches m_rows because Run builds the rows from the plan in
// the same order. An empty why adds no parentheses.
void AssignSession::OnFinished(size_t index, AssignResult result, const std::string& why)
{
    const AssignRow& row = m_rows[index];
    Say(row.mac + " " + vistrel::PrintableText(row.from) + " -> " + row.to + ": " + AssignResultName(result) +
        (why.empty() ? "" : " (" + why + ")"));
}

int AssignSession::Send()
{
    AssignmentTimes times;
    times.parallel = m_options.parallel;
    times.waitSeconds = m_options.waitSeconds;
    times.inFlightMilliseconds = m_times.inFlightMilliseconds;
    std::vector<AssignResult> results;
    const AssignmentEnd end = m_run.Run(m_plan, times, this, results);
    // Results are copied into the rows by position. If fewer results come back than there are
    // rows, the remaining rows keep Planned or InPlace.
    for (size_t i = 0; i < results.size(); ++i)
        m_rows[i].result = results[i];
    // This is recorded for Report, which adds the socket error. A stop takes precedence over it.
    m_socketFailed = end == AssignmentEnd::SocketFailed;
    return Report(end == AssignmentEnd::Stopped);
}

int AssignSession::Report(bool stopped)
{
    // Absent cameras go after the planned ones. Every row must be Confirmed or InPlace for
    // success, so with three confirmed cameras and one absent the result is CLI_FAILED. No rows at
    // all counts as success.
    std::vector<AssignRow> rows = m_rows;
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
    // The table is printed first so a stopped run still shows its partial results. A stop returns
    // CLI_STOPPED whatever else happened.
    if (stopped) {
        m_err << "vistrel-cli assign: stopped; cameras not yet sent were left untouched (not-sent), those sent "
                 "and not confirmed may still change\n";
        return CLI_STOPPED;
    }
    if (m_socketFailed)
        m_err << "vistrel-cli assign: the discovery socket failed: " << std::strerror(m_run.LastError()) << '\n';
    return allGood ? CLI_OK : CLI_FAILED;
}

// Finds the first adapter whose address text equals ip exactly. The pointer points into adapters
// and is valid only while that vector lives.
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

// Only the adapters named in the list are tried first. If they yield no address, the search for
// the first camera's MAC decides.
int AssignSession::ChooseAdapter()
{
    // A list says where discovery heard its cameras.
    std::vector<std::string> names;
    for (const AssignCamera& camera : m_options.cameras)
        names.push_back(camera.adapter);
    std::string why, note;
    if (!ListedAdapterAddress(names, m_bindIp, why, note))
        return Fail(why + "; nothing was sent", CLI_FAILED);
    if (!note.empty())
        Say(note);
    if (!m_bindIp.empty())
        return CLI_OK;
    // Cameras named by MAC: the adapter that hears the first of them.
    const HearingResult hearing = FindHearingAdapter(m_options.cameras.front().mac, m_times.findSeconds, m_input);
    switch (hearing.kind) {
    case HearingResult::Kind::Heard: m_bindIp = hearing.adapter.ip; break;
    case HearingResult::Kind::Stopped: return Fail("stopped during the search; nothing was sent", CLI_STOPPED);
    case HearingResult::Kind::Failed:
        return Fail("cannot start the discovery threads (too many threads or too little memory?)", CLI_FAILED);
    case HearingResult::Kind::NoAdapter:
    // Both fall back to the default bind address. If that is empty too, Run refuses below.
    case HearingResult::Kind::NotHeard: m_bindIp = DefaultBindAddress(); break;  // the search below says what is missing
    }
    return CLI_OK;
}

int AssignSession::Run()
{
    // A --bind address skips the adapter choice entirely.
    m_bindIp = m_options.bindIp;
    if (m_bindIp.empty()) {
        const int chosen = ChooseAdapter();
        if (chosen != CLI_OK)
            return chosen;
    }
    if (m_bindIp.empty())
        return Fail("no network interface with an IPv4 address; use --bind ADDR", CLI_FAILED);
    std::vector<AdapterInfo> adapters;
    // The adapters are read only to take mask, gateway and DNS defaults from the one holding the
    // bind address. A null m_reader reads this computer's adapters.
    CNetCardInfo(m_reader).EnumAdapters(adapters);
    const AdapterInfo* adapter = AdapterWith(adapters, m_bindIp);
    RangeSettings range;
    range.first = m_options.first;
    range.order = m_options.order;
    // The mask has no usable default without that adapter, while gateway and DNS default to empty.
    // A given option wins over the adapter's value, even when it was given as empty.
    if (!m_options.mask && !adapter)
        return Fail("no adapter has the address " + m_bindIp + " to take the mask from; give --mask", CLI_BAD_ARGUMENTS);
    range.mask = m_options.mask.value_or(adapter ? adapter->strMask : "");
    range.gateway = m_options.gateway.value_or(adapter ? adapter->strGateway : "");
    range.dns1 = m_options.dns1.value_or(adapter ? adapter->strDns1 : "");
    range.dns2 = m_options.dns2.value_or(adapter ? adapter->strDns2 : "");

    if (StopRequested(m_input))
        m_run.Stop();  // asked before the wake-up was registered
    if (!m_run.Start(m_bindIp))
        return Fail("cannot start the discovery threads (too many threads or too little memory?)", CLI_FAILED);
    Say("searching from " + m_bindIp + " for " + std::to_string(m_options.cameras.size()) + " cameras");
    std::vector<std::string> wanted;
    for (const AssignCamera& camera : m_options.cameras)
        wanted.push_back(camera.mac);
    // Search fills m_heard with every device heard, not only the wanted ones. All of them are
    // later passed to the planner as devices.
    if (!m_run.Search(wanted, m_times.findSeconds, m_times.othersMilliseconds, m_heard)) {
        if (m_run.StopAsked())
            return Fail("stopped during the search; nothing was sent", CLI_STOPPED);
        return Fail("cannot open the discovery socket on " + m_bindIp + ": " + std::strerror(m_run.LastError()),
                    CLI_FAILED);
    }

    std::vector<DeviceRecord> devices;
    std::map<std::string, std::vector<const DeviceRecord*>> byMac;
    // Heard records are grouped by MAC text. The pointers into m_heard stay valid because Run does
    // not change m_heard after the search.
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
        // The heard record is copied and the account written into the copy, so m_heard keeps the
        // original. The lengths were checked by ParseAssignOptions outside a dry run, and the
        // results of PutFieldText are ignored here.
        DeviceRecord record = *found->second.front();
        PutFieldText(record.szAccount, ConnText(m_options.account.conn.szUser));
        PutFieldText(record.szPassword, ConnText(m_options.account.conn.szPassword));
        cameras.push_back(record);
    }
    // A silent camera is reported but does not stop the others. It still makes the final result
    // CLI_FAILED.
    for (const AssignRow& row : m_absent)
        m_err << "vistrel-cli assign: " << row.mac << " did not answer; left out\n";

    // The planner gets this computer's addresses with the bind address appended, which may
    // duplicate one already listed.
    std::vector<std::string> computer = LocalIPv4Addresses();
    computer.push_back(m_bindIp);
    const AddressPlan plan = PlanAddresses(cameras, range, devices, computer, m_bindIp);
    if (plan.refusal != PlanRefusal::None)
        return Fail("the plan is refused: " + PlanRefusalText(plan, range) + "; nothing was sent", CLI_BAD_ARGUMENTS);

    m_plan = plan.cameras;
    for (const PlannedCamera& p : m_plan) {
        // Rows are built in plan order, so m_rows[i], m_plan[i] and results[i] in Send describe
        // the same camera. A camera the plan marks inPlace starts as InPlace.
        m_rows.push_back({MacText(p.current), std::string(FieldText(p.current.szName)),
                          std::string(FieldText(p.current.szIP)), std::string(FieldText(p.proposed.szIP)),
                          p.inPlace ? AssignResult::InPlace : AssignResult::Planned});
    }

    // A dry run prints the planned and absent rows, starts no request, and fails only if some
    // camera was absent.
    if (m_options.dryRun) {
        std::vector<AssignRow> rows = m_rows;
        rows.insert(rows.end(), m_absent.begin(), m_absent.end());
        if (m_options.json)
            PrintAssignJson(m_out, rows, false);
        else
            PrintAssignTable(m_out, rows);
        return m_absent.empty() ? CLI_OK : CLI_FAILED;
    }
    // An empty gateway is shown as "none".
    Say("sending to " + std::to_string(m_rows.size()) + " cameras, at most " + std::to_string(m_options.parallel) +
        " at once, mask " + range.mask + ", gateway " + (range.gateway.empty() ? "none" : range.gateway));
    return Send();
}

}  // namespace

// Uses this computer's adapters and the default times.
int RunAssign(const std::vector<std::string>& args, const CliInput& input, std::ostream& out, std::ostream& err)
{
    return RunAssignWith(args, input, out, err, nullptr);
}

int RunAssignWith(const std::vector<std::string>& args, const CliInput& input, std::ostream& out, std::ostream& err,
                  IAdapterReader* reader, AssignTimes times)
{
    AssignOptions options;
    // The parser has already printed the specific error; the usage follows it.
    if (!ParseAssignOptions(args, input, options, err)) {
        err << kUsage;
        return CLI_BAD_ARGUMENTS;
    }
    AssignSession session(options, input, out, err, reader, times);
    return session.Run();
}
