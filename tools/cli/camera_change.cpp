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
#include "cli.h"
#include "default_address.h"
#include "discovery/discovery_codec.h"
#include "discovery/discovery_control.h"
#include "discovery/discovery_messages.h"
#include "discovery_collector.h"
#include "support/utf8_text.h"

namespace {

using Clock = std::chrono::steady_clock;
using vistrel::JsonQuoted;
using vistrel::PrintableText;

constexpr auto kSearchAgain = std::chrono::seconds(1);

// The settings a set request changes, by the names the listing uses.
struct Setting {
    const char* name;
    std::function<std::string(const DeviceRecord&)> read;
    bool address;  // decided by the DHCP server when the camera uses one
};

const std::vector<Setting>& Settings()
{
    static const std::vector<Setting> settings = {
        {"ip", [](const DeviceRecord& r) { return std::string(FieldText(r.szIP)); }, true},
        {"mask", [](const DeviceRecord& r) { return std::string(FieldText(r.szMask)); }, true},
        {"gateway", [](const DeviceRecord& r) { return std::string(FieldText(r.szGateway)); }, true},
        {"dns1", [](const DeviceRecord& r) { return std::string(FieldText(r.szDns1)); }, true},
        {"dns2", [](const DeviceRecord& r) { return std::string(FieldText(r.szDns2)); }, true},
        {"port", [](const DeviceRecord& r) { return std::to_string(r.nHttpPort); }, false},
        {"name", [](const DeviceRecord& r) { return std::string(FieldText(r.szName)); }, false},
        {"dhcp", [](const DeviceRecord& r) { return std::string(r.byDhcp == 1 ? "on" : "off"); }, false},
    };
    return settings;
}

// The settings the request changes: what the camera must report afterwards.
std::vector<const Setting*> ChangedSettings(const DeviceRecord& before, const DeviceRecord& proposed)
{
    std::vector<const Setting*> changed;
    for (const Setting& s : Settings()) {
        if (s.address && proposed.byDhcp == 1)
            continue;
        if (s.read(before) != s.read(proposed))
            changed.push_back(&s);
    }
    return changed;
}

// "ip is 10.0.0.5, not 10.0.0.9; port is 80, not 8080"
std::string Differences(const std::vector<const Setting*>& changed, const DeviceRecord& seen,
                        const DeviceRecord& proposed)
{
    std::string text;
    for (const Setting* s : changed) {
        if (s->read(seen) == s->read(proposed))
            continue;
        text += (text.empty() ? "" : "; ") + std::string(s->name) + " is " + PrintableText(s->read(seen)) +
                ", not " + PrintableText(s->read(proposed));
    }
    return text;
}

std::string MacOf(const SetOptions& options)
{
    DeviceRecord record = ClearedRecord();
    std::memcpy(record.byMac, options.mac, sizeof record.byMac);
    return MacText(record);
}

bool SameMac(const DeviceRecord& record, const uint8_t (&mac)[6])
{
    return std::memcmp(record.byMac, mac, sizeof mac) == 0;
}

// What the command saw, for the closing report.
struct Report {
    std::string result;   // confirmed, refused, not-found, ...
    std::string message;  // one line for people
    std::optional<DeviceRecord> before;
    std::optional<DeviceRecord> proposed;
    std::optional<DeviceRecord> after;
    std::vector<SettingFinding> findings;
    bool forced = false;
};

class ChangeSession {
public:
    ChangeSession(const std::string& command, const SetOptions& options, const CliInput& input, std::ostream& out,
                  std::ostream& err)
        : m_command(command),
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
    int Confirm(const DeviceRecord& proposed);

    const std::string& m_command;
    const SetOptions& m_options;
    const CliInput& m_input;
    std::ostream& m_out;
    std::ostream& m_err;
    const std::string m_macText;  // the camera asked for, "02:56:53:00:00:01"

    DiscoveryCollector m_collector;
    const StopWakeup m_wakeOnStop{m_input, [this] { m_collector.Interrupt(); }};
    CFindH264Cam m_engine;
    CUpdateThread m_worker;
    std::string m_bindIp;
    int m_workerFailure = 0;
    bool m_stopped = false;
    // Every camera heard while looking, one per MAC and address.
    std::map<std::string, DeviceRecord> m_heard;
    Report m_report;
};

std::optional<DiscoveryReport> ChangeSession::Next(Clock::time_point deadline)
{
    while (!StopRequested(m_input)) {
        if (Clock::now() >= deadline)
            return std::nullopt;
        // A stop interrupts this wait (m_wakeOnStop).
        std::optional<DiscoveryReport> report = m_collector.Next(deadline);
        if (!report)
            continue;
        if (report->kind == ReportKind::WorkerFailure) {
            m_workerFailure = report->code;
            if (m_workerFailure == DISCOVERY_EVENT_SOCKET_FAILED)
                return std::nullopt;
        }
        return report;
    }
    m_stopped = true;
    return std::nullopt;
}

bool ChangeSession::FindCamera(const ChangeTimes& times)
{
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
    m_bindIp = m_options.bindIp.empty() ? DefaultBindAddress() : m_options.bindIp;
    if (m_bindIp.empty()) {
        m_err << "vistrel-cli " << m_command << ": no network interface with an IPv4 address; use --bind ADDR\n";
        return CLI_FAILED;
    }
    const DiscoveryStartResult started = StartDiscovery(m_engine, m_worker, m_bindIp, &m_collector);
    if (started != DiscoveryStartResult::Started) {
        return End("failed", "cannot start the discovery threads (too many threads or too little memory?)",
                   CLI_FAILED);
    }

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
    const DeviceRecord& before = *m_report.before;
    Say("found " + MacText(before) + " at " + PrintableText(FieldText(before.szIP)) + " port " +
        std::to_string(before.nHttpPort) + " (" + PrintableText(FieldText(before.szName)) + ")");

    DeviceRecord proposed = before;
    std::string why;
    if (!build(before, m_bindIp, proposed, why)) {
        return End("refused", why + "; nothing was sent", CLI_FAILED);
    }
    m_report.proposed = proposed;

    std::vector<DeviceRecord> cameras;
    for (const auto& [key, record] : m_heard)
        cameras.push_back(record);
    std::vector<std::string> mine = LocalIPv4Addresses();
    mine.push_back(m_bindIp);
    m_report.findings = CheckCameraSettings(before, proposed, cameras, mine);
    // A port past 65535 does not fit the request at all, forced or not.
    if (m_options.port && *m_options.port > 65535) {
        m_report.findings.push_back({SettingProblem::PortOutOfRange, std::to_string(*m_options.port)});
        return End("refused", "the HTTP port " + std::to_string(*m_options.port) + " does not fit; nothing was sent",
                   CLI_FAILED);
    }
    if (!m_report.findings.empty()) {
        if (!m_options.force) {
            m_report.result = "refused";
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
    return Confirm(proposed);
}

int ChangeSession::Confirm(const DeviceRecord& proposed)
{
    const DeviceRecord& before = *m_report.before;
    const std::vector<const Setting*> changed = ChangedSettings(before, proposed);
    if (!m_worker.PostThreadMessage(WM_SEND_SET, std::make_unique<DeviceRecord>(proposed))) {
        return End("failed", "the discovery worker has stopped; nothing was sent", CLI_FAILED);
    }
    Say("sent the new settings to " + MacText(before));

    bool accepted = false;
    bool answered = false;  // a set result came
    std::optional<DeviceRecord> seen;  // the camera's latest reply since the request
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(m_options.waitSeconds);
    Clock::time_point nextSearch = Clock::time_point::max();
    for (;;) {
        std::optional<DiscoveryReport> report = Next(std::min(deadline, nextSearch));
        if (accepted && Clock::now() >= nextSearch) {
            // Between the worker's own rounds, so that the new address shows sooner.
            m_worker.PostThreadMessage(WM_SEARCH_NOW);
            nextSearch = Clock::now() + kSearchAgain;
        }
        if (!report) {
            if (m_stopped || m_workerFailure == DISCOVERY_EVENT_SOCKET_FAILED || Clock::now() >= deadline)
                break;
            continue;
        }
        if (report->kind == ReportKind::SetResult) {
            answered = true;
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
        } else if (report->kind == ReportKind::SearchReply && SameMac(*report->record, before.byMac)) {
            seen = *report->record;
            m_report.after = seen;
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

    if (m_stopped)
        return End("stopped",
                   std::string("stopped while waiting") +
                       (accepted ? " after the camera accepted the change" : " for the camera's answer") +
                       "; the camera may still change",
                   CLI_STOPPED);
    if (m_workerFailure == DISCOVERY_EVENT_SOCKET_FAILED)
        return End("failed", "the discovery socket failed: " + std::string(std::strerror(m_engine.LastError())),
                   CLI_FAILED);
    if (m_workerFailure == DISCOVERY_EVENT_SEND_FAILED && !answered && !seen)
        return End("failed",
                   "cannot send the set request from " + m_bindIp + ": " + std::strerror(m_engine.LastError()),
                   CLI_FAILED);
    const std::string wait = std::to_string(m_options.waitSeconds) + " s";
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
    StopDiscovery(m_engine, m_worker);
    if (m_options.json) {
        m_out << "{\"command\": " << JsonQuoted(m_command) << ", \"mac\": " << JsonQuoted(m_macText)
              << ", \"result\": " << JsonQuoted(m_report.result)
              << ", \"message\": " << JsonQuoted(m_report.message);
        const std::pair<const char*, const std::optional<DeviceRecord>*> records[] = {
            {"before", &m_report.before}, {"sent", &m_report.proposed}, {"after", &m_report.after}};
        for (const auto& [name, record] : records) {
            m_out << ", \"" << name << "\": ";
            if (*record) {
                // The account and password sent are not for the output.
                DeviceRecord shown = **record;
                std::memset(shown.szAccount, 0, sizeof shown.szAccount);
                std::memset(shown.szPassword, 0, sizeof shown.szPassword);
                m_out << CameraJsonObject(shown);
            } else {
                m_out << "null";
            }
        }
        m_out << ", \"findings\": [";
        const char* separator = "";
        for (const SettingFinding& f : m_report.findings) {
            m_out << separator << "{\"problem\": " << JsonQuoted(SettingProblemName(f.problem))
                  << ", \"detail\": " << JsonQuoted(f.detail) << ", \"text\": " << JsonQuoted(SettingFindingText(f))
                  << '}';
            separator = ", ";
        }
        m_out << "], \"forced\": " << (m_report.forced ? "true" : "false") << "}" << std::endl;
    }
    if (code == CLI_OK) {
        Say(m_report.message);
    } else {
        m_err << "vistrel-cli " << m_command << ": " << m_report.message << '\n';
    }
    return code;
}

}  // namespace

int RunCameraChange(const std::string& command, const SetOptions& options, const ChangeBuilder& build,
                    const CliInput& input, std::ostream& out, std::ostream& err, ChangeTimes times)
{
    ChangeSession session(command, options, input, out, err);
    return session.Run(build, times);
}
