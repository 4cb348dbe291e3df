// SPDX-License-Identifier: GPL-3.0-or-later
#include "camera_change.h"

#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "app/camera_table.h"
#include "app/setting_checks.h"
#include "camera_output.h"
#include "changed_settings.h"
#include "cli.h"
#include "default_address.h"
#include "hearing_adapter.h"
#include "discovery/discovery_codec.h"
#include "discovery/discovery_control.h"
#include "discovery/discovery_messages.h"
#include "discovery_collector.h"
#include "netcard/net_card_info.h"
#include "support/utf8_text.h"

namespace {

using Clock = std::chrono::steady_clock;
using vistrel::JsonQuoted;
using vistrel::PrintableText;

// The pause between the extra searches that Confirm asks for once the camera has accepted a
// change.
constexpr auto kSearchAgain = std::chrono::seconds(1);

std::string MacOf(const SetOptions& options)
{
    // A cleared record is filled with the requested MAC only so that MacText formats it like every
    // other MAC shown.
    DeviceRecord record = ClearedRecord();
    std::memcpy(record.byMac, options.mac, sizeof record.byMac);
    return MacText(record);
}

bool SameMac(const DeviceRecord& record, const uint8_t (&mac)[6])
{
    // Compares all six bytes: mac is a reference to an array, so its sizeof is 6.
    return std::memcmp(record.byMac, mac, sizeof mac) == 0;
}

// What the command saw, for the closing report.
struct Report {
    std::string result;   // confirmed, refused, not-found, ...
    std::string message;  // one line for people
    // These three records become the "before", "sent" and "after" objects of the JSON output, and
    // null when unset.
    std::optional<DeviceRecord> before;
    std::optional<DeviceRecord> proposed;
    std::optional<DeviceRecord> after;
    std::vector<SettingFinding> findings;
    bool forced = false;
    std::string proposal;  // how the builder chose, when it says
};

// The adapter that has the address, or null.
const AdapterInfo* AdapterWith(const std::vector<AdapterInfo>& adapters, const std::string& ip)
{
    // Addresses are compared as exact text, and the first adapter that matches is returned.
    for (const AdapterInfo& a : adapters) {
        if (a.strIP == ip)
            return &a;
    }
    return nullptr;
}

bool InSubnet(const AdapterInfo& adapter, const std::string& ip)
{
    uint32_t mine = 0;
    uint32_t mask = 0;
    uint32_t address = 0;
    return DottedIPv4Value(adapter.strIP, mine) && DottedIPv4Value(adapter.strMask, mask) &&
           DottedIPv4Value(ip, address) && (mine & mask) == (address & mask);
}

// Run drives one change in order: find the adapter and start discovery, FindCamera, PickCamera,
// build and check the record, then Confirm. Every result passes through End or Finish, which stops
// discovery and prints the report once.
class ChangeSession {
public:
    // The session keeps references to the command, options, input and streams, so these must
    // outlive it; RunCameraChange keeps them alive for the whole call.
    ChangeSession(const std::string& command, const SetOptions& options, const CliInput& input, std::ostream& out,
                  std::ostream& err, IAdapterReader* reader)
        : m_reader(reader),
          m_command(command),
          m_options(options),
          m_input(input),
          m_out(out),
          m_err(err),
          m_macText(MacOf(options))
    {
    }

    int Run(const ChangeBuilder& build, const ChangeTimes& times);

private:
    int Finish(int code);
    // Stores the result and message for the report, then closes the session through Finish with
    // the given exit code.
    int End(const std::string& result, const std::string& message, int code)
    {
        m_report.result = result;
        m_report.message = message;
        return Finish(code);
    }
    // Progress for people; JSON output prints only the closing object.
    void Say(const std::string& line)
    {
        if (!m_options.json)
            m_out << line << std::endl;
    }
    std::optional<DiscoveryReport> Next(Clock::time_point deadline);
    bool FindCamera(const ChangeTimes& times);
    // Picks the camera among the devices that answered with its MAC; false
    // (after End) when it cannot be told apart or is not where --at says.
    bool PickCamera(int& code);
    int Confirm(const DeviceRecord& proposed);
    int Stopped(const std::string& afterSending);
    // A reply from another device with the camera's MAC.
    bool FromOtherDevice(const DeviceRecord& record) const
    {
        for (const std::string& ip : m_otherAddresses) {
            if (FieldText(record.szIP) == ip)
                return true;
        }
        return false;
    }

    IAdapterReader* m_reader;
    const std::string& m_command;
    const SetOptions& m_options;
    const CliInput& m_input;
    std::ostream& m_out;
    std::ostream& m_err;
    const std::string m_macText;  // the camera asked for, "02:56:53:00:00:01"

    DiscoveryCollector m_collector;
    // Declared after m_collector, so the collector is constructed before this waker and destroyed
    // after it; the waker's callback uses the collector.
    const StopWakeup m_wakeOnStop{m_input, [this] { m_collector.Interrupt(); }};
    CFindH264Cam m_engine;
    CUpdateThread m_worker;
    std::string m_bindIp;
    // The code of the latest worker failure report; zero until one arrives.
    int m_workerFailure = 0;
    bool m_stopped = false;
    // Every camera heard while looking, one per MAC and address.
    std::map<std::string, DeviceRecord> m_heard;
    std::vector<AdapterInfo> m_adapters;
    // Where other devices with the camera's MAC answer (picked by --at).
    std::vector<std::string> m_otherAddresses;
    Report m_report;
};

std::optional<DiscoveryReport> ChangeSession::Next(Clock::time_point deadline)
{
    // An empty wait from the collector loops back so that the stop request and the deadline are
    // checked again before waiting once more.
    while (!StopRequested(m_input)) {
        if (Clock::now() >= deadline)
            return std::nullopt;
        // A stop interrupts this wait (m_wakeOnStop).
        std::optional<DiscoveryReport> report = m_collector.Next(deadline);
        if (!report)
            continue;
        // A failed socket ends the search at once. Other worker failures, such as a failed send,
        // are recorded and still returned to the caller, which keeps looping.
        if (report->kind == ReportKind::WorkerFailure) {
            m_workerFailure = report->code;
            if (m_workerFailure == DISCOVERY_EVENT_SOCKET_FAILED)
                return std::nullopt;
        }
        return report;
    }
    // Only a stop request leaves by this path, which is how callers tell a stop apart from a
    // deadline.
    m_stopped = true;
    return std::nullopt;
}

bool ChangeSession::FindCamera(const ChangeTimes& times)
{
    // Every search reply lands in m_heard, other cameras included, for the builder's checks. Once
    // the camera first answers, the deadline shrinks to othersMilliseconds from then and is never
    // extended. For example, with 6 s to find and an answer at 2 s, the search ends at 3 s.
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(times.findSeconds);
    while (auto report = Next(deadline)) {
        if (report->kind != ReportKind::SearchReply)
            continue;
        const DeviceRecord& record = *report->record;
        m_heard[CameraKey(record)] = record;
        if (!SameMac(record, m_options.mac))
            continue;
        if (!m_report.before)
            deadline = std::min(deadline, Clock::now() + std::chrono::milliseconds(times.othersMilliseconds));
        m_report.before = record;  // the latest reply counts
    }
    return m_report.before.has_value();
}

int ChangeSession::Run(const ChangeBuilder& build, const ChangeTimes& times)
{
    // A given --bind skips the search across adapters and works from that address alone.
    m_bindIp = m_options.bindIp;
    if (m_bindIp.empty()) {
        // Work through the adapter the camera answers on, with its settings.
        const HearingResult hearing = FindHearingAdapter(m_macText, times.findSeconds, m_input);
        switch (hearing.kind) {
        case HearingResult::Kind::Heard: m_bindIp = hearing.adapter.ip; break;
        case HearingResult::Kind::NoAdapter:
            return End("failed", "no network interface with an IPv4 address; use --bind ADDR", CLI_FAILED);
        case HearingResult::Kind::Failed:
            return End("failed", "cannot start the discovery threads (too many threads or too little memory?)",
                       CLI_FAILED);
        case HearingResult::Kind::Stopped:
            return End("stopped", "stopped before the camera was found; nothing was sent", CLI_STOPPED);
        case HearingResult::Kind::NotHeard:
            return End("not-found", "no camera with MAC " + m_macText + " answered on any adapter within " +
                                         std::to_string(times.findSeconds) + " s; nothing was sent", CLI_FAILED);
        }
    }
    const DiscoveryStartResult started = StartDiscovery(m_engine, m_worker, m_bindIp, &m_collector);
    if (started != DiscoveryStartResult::Started) {
        return End("failed", "cannot start the discovery threads (too many threads or too little memory?)",
                   CLI_FAILED);
    }

    // The checks run in a fixed order: a stop first, then a failed socket, and otherwise the
    // camera simply did not answer.
    if (!FindCamera(times)) {
        if (m_stopped) {
            return End("stopped", "stopped before the camera was found; nothing was sent", CLI_STOPPED);
        }
        if (m_workerFailure == DISCOVERY_EVENT_SOCKET_FAILED) {
            return End("failed", "cannot open the discovery socket on " + m_bindIp + ": " +
                                      std::strerror(m_engine.LastError()), CLI_FAILED);
        }
        return End("not-found", "no camera with MAC " + m_macText + " answered within " +
                                     std::to_string(times.findSeconds) + " s; nothing was sent", CLI_FAILED);
    }
    // A stop while the other cameras were still being heard.
    if (m_stopped || StopRequested(m_input))
        return Stopped("");
    // The adapters are read only once the camera is known, for the builder's context and for the
    // --at subnet test in PickCamera.
    CNetCardInfo(m_reader).EnumAdapters(m_adapters);
    int refused = 0;
    if (!PickCamera(refused))
        return refused;
    const DeviceRecord& before = *m_report.before;
    Say("found " + MacText(before) + " at " + PrintableText(FieldText(before.szIP)) + " port " +
        std::to_string(before.nHttpPort) + " (" + PrintableText(FieldText(before.szName)) + ")");

    // The camera list holds every reply heard, the camera itself included. The computer's
    // addresses are the local IPv4 ones plus the bind address.
    ChangeContext context{m_bindIp, AdapterWith(m_adapters, m_bindIp), {}, LocalIPv4Addresses(), {}};
    for (const auto& [key, record] : m_heard)
        context.cameras.push_back(record);
    context.computer.push_back(m_bindIp);
    DeviceRecord proposed = before;
    std::string why;
    // The builder starts from a copy of the camera's reply and may also fill context.note, which
    // is read back just below.
    if (!build(before, context, proposed, why)) {
        return End("refused", why + "; nothing was sent", CLI_FAILED);
    }
    m_report.proposed = proposed;
    m_report.proposal = context.note;
    if (!context.note.empty())
        Say("proposed address " + std::string(FieldText(proposed.szIP)) + " (" + context.note + ")");
    // A DHCP camera ignores the address fields and would still confirm.
    if (proposed.byDhcp == 1 && (m_options.ip || m_options.mask || m_options.gateway)) {
        // This test is made on the proposed record, not the reply, so a build that turns DHCP off
        // gets past it.
        return End("refused",
                   "the camera takes its address from DHCP and would ignore --ip, --mask and --gateway; add --dhcp off "
                   "to give it a fixed address; nothing was sent",
                   CLI_FAILED);
    }

    // Checks the proposed settings against the other cameras heard and this computer's addresses.
    m_report.findings = CheckCameraSettings(before, proposed, context.cameras, context.computer, m_bindIp);
    // A port past 65535 does not fit the request at all, forced or not.
    if (m_options.port && *m_options.port > 65535) {
        // The port problem is added to the findings so the JSON output lists it, even though this
        // refusal happens with or without --force.
        m_report.findings.push_back({SettingProblem::PortOutOfRange, std::to_string(*m_options.port)});
        return End("refused", "the HTTP port " + std::to_string(*m_options.port) + " does not fit; nothing was sent",
                   CLI_FAILED);
    }
    if (!m_report.findings.empty()) {
        if (!m_options.force) {
            m_report.result = "refused";
            // Without --force, all findings are joined with "; ". Two findings A and B give
            // "refused: A; B; nothing was sent (--force sends anyway)".
            m_report.message = "refused: " + SettingFindingText(m_report.findings.front());
            for (size_t i = 1; i < m_report.findings.size(); ++i)
                m_report.message += "; " + SettingFindingText(m_report.findings[i]);
            m_report.message += "; nothing was sent (--force sends anyway)";
            return Finish(CLI_FAILED);
        }
        m_report.forced = true;
        for (const SettingFinding& finding : m_report.findings)
            Say("warning: " + SettingFindingText(finding) + " (sent anyway: --force)");
    }
    // The last stop check before anything is sent, so Stopped will find that no set request left.
    if (StopRequested(m_input))
        return Stopped("");
    return Confirm(proposed);
}

bool ChangeSession::PickCamera(int& code)
{
    // m_heard holds one record per MAC and address, so each entry with the MAC is a separate
    // answering device. FindCamera has already stored at least one of them.
    std::vector<const DeviceRecord*> devices;
    for (const auto& [key, record] : m_heard) {
        if (SameMac(record, m_options.mac))
            devices.push_back(&record);
    }
    std::string addresses;
    for (const DeviceRecord* device : devices)
        addresses += (addresses.empty() ? "" : " and ") + PrintableText(FieldText(device->szIP));
    // Without --at, the latest reply that FindCamera kept stays as the camera, provided only one
    // device has the MAC.
    if (m_options.at.empty()) {
        if (devices.size() > 1) {
            code = End("refused",
                       "the MAC " + m_macText + " answers from " + addresses +
                           ": more than one device has it, and a request to it would change them all; pick one with "
                           "--at ADDR; nothing was sent",
                       CLI_FAILED);
            return false;
        }
        return true;
    }
    const DeviceRecord* picked = nullptr;
    // With --at, the devices that are not picked have their addresses noted, so that Confirm
    // ignores their replies.
    for (const DeviceRecord* device : devices) {
        if (FieldText(device->szIP) == m_options.at)
            picked = device;
        else
            m_otherAddresses.emplace_back(FieldText(device->szIP));
    }
    if (!picked) {
        code = End("not-found",
                   "no camera with MAC " + m_macText + " answered at " + m_options.at + " (it answers from " +
                       addresses + "); nothing was sent",
                   CLI_FAILED);
        return false;
    }
    // Sent to one address, the request must reach it directly: the
    // broadcast would reach the other devices too.
    const AdapterInfo* adapter = AdapterWith(m_adapters, m_bindIp);
    // No adapter has the bind address when that address is not one of this computer's own, and the
    // request is refused then too.
    if (!adapter || !InSubnet(*adapter, m_options.at)) {
        code = End("refused",
                   "--at " + m_options.at + " is outside the subnet of the adapter " + m_bindIp +
                       (adapter ? " mask " + adapter->strMask : std::string(" (no adapter has it)")) +
                       ", so the request cannot go to it alone; nothing was sent (--force does not change this)",
                   CLI_FAILED);
        return false;
    }
    // The picked device's reply replaces whichever reply FindCamera kept last.
    m_report.before = *picked;
    return true;
}

// An empty afterSending gives the generic "stopped after the set request left". Otherwise the text
// given describes when the stop came.
int ChangeSession::Stopped(const std::string& afterSending)
{
    // Once the worker has ended, its count says for certain whether the request left.
    StopDiscovery(m_engine, m_worker);
    // Discovery is stopped first, so the sent count read here can no longer grow.
    if (m_worker.SetRequestsSent() == 0)
        return End("stopped", "stopped before the set request left; nothing was sent", CLI_STOPPED);
    return End("stopped",
               "stopped " + (afterSending.empty() ? std::string("after the set request left") : afterSending) +
                   "; the camera may still change",
               CLI_STOPPED);
}

int ChangeSession::Confirm(const DeviceRecord& proposed)
{
    const DeviceRecord& before = *m_report.before;
    // The settings that differ between the reply and the proposal; a later reply counts as
    // matching when it agrees on these.
    const std::vector<const CameraSetting*> changed = ChangedSettings(before, proposed);
    // The camera answers from the address it has now; --at sends to it alone.
    const SetTarget target{std::string(FieldText(before.szIP)), !m_options.at.empty()};
    // A false return means the worker has ended, so the request never left.
    if (!m_worker.PostThreadMessage(WM_SEND_SET, std::make_unique<DeviceRecord>(proposed), target)) {
        return End("failed", "the discovery worker has stopped; nothing was sent", CLI_FAILED);
    }
    Say("sending the new settings to " + MacText(before) + " at " + PrintableText(target.currentIp) +
        (target.unicast ? " (to that address alone)" : ""));

    bool accepted = false;
    bool answered = false;  // a set result came
    std::optional<DeviceRecord> seen;  // the camera's latest reply since the request
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(m_options.waitSeconds);
    // Until the camera accepts, no extra searches are asked for, and Next waits for the deadline
    // alone.
    Clock::time_point nextSearch = Clock::time_point::max();
    for (;;) {
        // Next also returns at nextSearch, so the extra search is posted on time even when no
        // report arrived.
        std::optional<DiscoveryReport> report = Next(std::min(deadline, nextSearch));
        if (accepted && Clock::now() >= nextSearch) {
            // Between the worker's own rounds, so that the new address shows sooner.
            m_worker.PostThreadMessage(WM_SEARCH_NOW);
            nextSearch = Clock::now() + kSearchAgain;
        }
        // An empty result caused by the nextSearch timer just loops; only a stop, a failed socket
        // or the deadline ends the wait.
        if (!report) {
            if (m_stopped || m_workerFailure == DISCOVERY_EVENT_SOCKET_FAILED || Clock::now() >= deadline)
                break;
            continue;
        }
        if (report->kind == ReportKind::SetResult) {
            answered = true;
            // Authentication and rights errors end the change at once. Any other set result code
            // counts as acceptance here.
            if (report->code == SET_ERR_AUTH || report->code == SET_ERR_RIGHTS) {
                if (report->code == SET_ERR_AUTH)
                    return End("account-refused", "the camera refused the account or password; nothing changed",
                               CLI_FAILED);
                return End("rights-missing", "the account lacks the rights to change settings; nothing changed",
                           CLI_FAILED);
            }
            if (!accepted) {
                accepted = true;
                Say("accepted; waiting for the camera to answer with its new settings");
                nextSearch = Clock::now() + kSearchAgain;
            }
        } else if (report->kind == ReportKind::SearchReply && SameMac(*report->record, before.byMac) &&
                   !FromOtherDevice(*report->record)) {
            seen = *report->record;
            m_report.after = seen;
            // Differences yields an empty text when every changed setting in the reply equals the
            // proposal.
            const bool matches = Differences(changed, *seen, proposed).empty();
            // Before the set result, only a visible change proves the request arrived.
            if (matches && (accepted || !changed.empty())) {
                return End("confirmed",
                           "confirmed: " + MacText(*seen) + " answers at " + PrintableText(FieldText(seen->szIP)) +
                               " port " + std::to_string(seen->nHttpPort) + " with the new settings",
                           CLI_OK);
            }
        }
    }

    // After the wait, the outcome is chosen in order: a stop, a failed socket, a send failure with
    // nothing heard at all, and otherwise unconfirmed or no-answer.
    if (m_stopped)
        return Stopped(std::string("while waiting") +
                       (accepted ? " after the camera accepted the change" : " for the camera's answer"));
    if (m_workerFailure == DISCOVERY_EVENT_SOCKET_FAILED)
        return End("failed", "the discovery socket failed: " + std::string(std::strerror(m_engine.LastError())),
                   CLI_FAILED);
    // A send failure is reported only when neither a set result nor a reply came, since either one
    // shows the request got through.
    if (m_workerFailure == DISCOVERY_EVENT_SEND_FAILED && !answered && !seen)
        return End("failed",
                   "cannot send the set request from " + m_bindIp + ": " + std::strerror(m_engine.LastError()),
                   CLI_FAILED);
    const std::string wait = std::to_string(m_options.waitSeconds) + " s";
    // "unconfirmed" means the camera accepted but never answered with the new settings;
    // "no-answer" means no set result came at all.
    m_report.result = accepted ? "unconfirmed" : "no-answer";
    if (seen) {
        m_report.message = std::string(accepted ? "accepted, but" : "no answer to the set request, and") +
                           " the camera still answers as " + PrintableText(FieldText(seen->szIP)) + " (" +
                           Differences(changed, *seen, proposed) + ") after " + wait;
    } else {
        m_report.message = std::string(accepted ? "accepted, but no answer since the change"
                                                : "no answer to the set request and none since") +
                           " (waited " + wait + ")";
    }
    return Finish(CLI_FAILED);
}

int ChangeSession::Finish(int code)
{
    // Discovery is stopped before any output, so no report can arrive while the report is printed;
    // Stopped has already stopped it once.
    StopDiscovery(m_engine, m_worker);
    if (m_options.json) {
        m_out << "{\"command\": " << JsonQuoted(m_command) << ", \"mac\": " << JsonQuoted(m_macText)
              << ", \"result\": " << JsonQuoted(m_report.result)
              << ", \"message\": " << JsonQuoted(m_report.message);
        // Each optional record prints under its key, or as null when unset.
        const std::pair<const char*, const std::optional<DeviceRecord>*> records[] = {
            {"before", &m_report.before}, {"sent", &m_report.proposed}, {"after", &m_report.after}};
        for (const auto& [name, record] : records) {
            m_out << ", \"" << name << "\": ";
            if (*record) {
                // The account and password sent are not for the output.
                DeviceRecord shown = **record;
                // Only the copy is cleared; the session's records keep the credentials.
                std::memset(shown.szAccount, 0, sizeof shown.szAccount);
                std::memset(shown.szPassword, 0, sizeof shown.szPassword);
                m_out << CameraJsonObject(shown);
            } else {
                m_out << "null";
            }
        }
        m_out << ", \"findings\": [";
        // The separator is empty before the first finding, so the array has no leading comma.
        const char* separator = "";
        for (const SettingFinding& f : m_report.findings) {
            m_out << separator << "{\"problem\": " << JsonQuoted(SettingProblemName(f.problem))
                  << ", \"detail\": " << JsonQuoted(f.detail) << ", \"text\": " << JsonQuoted(SettingFindingText(f))
                  << '}';
            separator = ", ";
        }
        m_out << "], \"forced\": " << (m_report.forced ? "true" : "false");
        // The "at" and "proposal" keys appear only when they are set.
        if (!m_options.at.empty())
            m_out << ", \"at\": " << JsonQuoted(m_options.at);
        if (!m_report.proposal.empty())
            m_out << ", \"proposal\": " << JsonQuoted(m_report.proposal);
        m_out << "}" << std::endl;
    }
    // Success goes to the normal output, unless JSON is chosen. Every failure message goes to the
    // error stream, even with JSON output.
    if (code == CLI_OK) {
        Say(m_report.message);
    } else {
        m_err << "vistrel-cli " << m_command << ": " << m_report.message << '\n';
    }
    return code;
}

}  // namespace

int RunCameraChange(const std::string& command, const SetOptions& options, const ChangeBuilder& build,
                    const CliInput& input, std::ostream& out, std::ostream& err, ChangeTimes times,
                    IAdapterReader* reader)
{
    // The session, with its discovery threads, lives only for this call; its report is printed
    // before Run returns.
    ChangeSession session(command, options, input, out, err, reader);
    return session.Run(build, times);
}
