// SPDX-License-Identifier: GPL-3.0-or-later
#include "onvif_set_command.h"

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/camera_table.h"
#include "app/setting_checks.h"
#include "changed_settings.h"
#include "cli.h"
#include "default_address.h"
#include "discovery/discovery_control.h"
#include "discovery/discovery_messages.h"
#include "discovery_collector.h"
#include "onvif/device_client.h"
#include "onvif_search.h"
#include "support/utf8_text.h"

namespace {

using Clock = std::chrono::steady_clock;
using vistrel::JsonQuoted;
using vistrel::PrintableText;

// Passed as the timeout to every DeviceClient built here: the one in Run and each one in Confirm.
constexpr int kOnvifTimeoutMs = 5000;

std::string PrefixMask(int prefix)
{
    if (prefix < 0 || prefix > 32)
        return {};
    const uint32_t mask = prefix == 0 ? 0 : 0xFFFFFFFFu << (32 - prefix);
    return std::to_string(mask >> 24) + "." + std::to_string((mask >> 16) & 255) + "." +
           std::to_string((mask >> 8) & 255) + "." + std::to_string(mask & 255);
}

// The prefix length of a contiguous mask; the checks refuse the others first.
int MaskPrefix(const std::string& mask)
{
    // Returns -1 when the text is not a dotted IPv4 address.
    uint32_t value = 0;
    if (!DottedIPv4Value(mask, value))
        return -1;
    int prefix = 0;
    while (prefix < 32 && (value & (0x80000000u >> prefix)) != 0)
        ++prefix;
    return prefix;
}

// The interface with the discovered address, else the first one, else null when the camera lists
// none.
const onvif::NetworkInterface* InterfaceAt(const onvif::NetworkSettings& network, const std::string& ip)
{
    for (const onvif::NetworkInterface& ni : network.interfaces) {
        if (ni.ip == ip)
            return &ni;
    }
    return network.interfaces.empty() ? nullptr : &network.interfaces.front();
}

// The device service's settings in the fields the checks and the output use.
template <size_t N>
std::string Field(const char (&field)[N])
{
    // The template keeps the array's size in the type, so FieldText gets the fixed-size field and
    // the result becomes a std::string.
    return std::string(FieldText(field));
}

// Keeps only the first gateway and the first two DNS servers. The mask comes from the prefix
// through PrefixMask, and the name from discovery. The fields not set here keep their
// ClearedRecord values.
DeviceRecord AsRecord(const onvif::NetworkSettings& network, const onvif::NetworkInterface& ni,
                      const onvif::OnvifCamera& camera)
{
    DeviceRecord record = ClearedRecord();
    PutFieldText(record.szName, camera.name);
    PutFieldText(record.szIP, ni.ip);
    PutFieldText(record.szMask, PrefixMask(ni.prefix));
    if (!network.gateways.empty())
        PutFieldText(record.szGateway, network.gateways.front());
    if (!network.dns.empty())
        PutFieldText(record.szDns1, network.dns[0]);
    if (network.dns.size() > 1)
        PutFieldText(record.szDns2, network.dns[1]);
    record.nHttpPort = static_cast<uint16_t>(network.httpPort);
    record.byDhcp = ni.dhcp ? 1 : 0;
    ParseMacText(ni.mac, record.byMac);
    return record;
}

// The record as one JSON object for End's before, sent and after entries. dhcp is true only when
// byDhcp is exactly 1.
std::string RecordJson(const DeviceRecord& r)
{
    return "{\"protocol\": \"onvif\", \"name\": " + JsonQuoted(Field(r.szName)) + ", \"ip\": " +
           JsonQuoted(Field(r.szIP)) + ", \"port\": " + std::to_string(r.nHttpPort) + ", \"mac\": " +
           JsonQuoted(MacText(r)) + ", \"mask\": " + JsonQuoted(Field(r.szMask)) + ", \"gateway\": " +
           JsonQuoted(Field(r.szGateway)) + ", \"dns1\": " + JsonQuoted(Field(r.szDns1)) + ", \"dns2\": " +
           JsonQuoted(Field(r.szDns2)) + ", \"dhcp\": " + (r.byDhcp == 1 ? "true" : "false") + "}";
}

// One object serves one set run. Run goes through Find, the checks, Send and Confirm in that
// order. Each step fills m_before, m_sent and m_after as it is reached, and every exit goes
// through End, so the report shows how far the run got.
class OnvifSetSession {
public:
    OnvifSetSession(const SetOptions& options, const CliInput& input, std::ostream& out, std::ostream& err)
        : m_options(options), m_input(input), m_out(out), m_err(err)
    {
    }
    // End has already stopped the searches on every path through Run; m_nativeStarted keeps the
    // native discovery from being stopped twice.
    ~OnvifSetSession() { StopSearches(); }

    int Run(const OnvifSetTimes& times);

private:
    int End(const std::string& result, const std::string& message, int code);
    // Text mode only, so that in JSON mode out carries just End's single object.
    void Say(const std::string& line)
    {
        if (!m_options.json)
            m_out << line << std::endl;
    }
    // Stops native discovery only if it started, then clears the flag.
    void StopSearches()
    {
        m_search.Stop();
        if (m_nativeStarted)
            StopDiscovery(m_engine, m_worker);
        m_nativeStarted = false;
    }
    bool Stopped() const { return StopRequested(m_input); }
    std::optional<onvif::OnvifCamera> Find(const OnvifSetTimes& times);
    int Send(onvif::DeviceClient& client, const onvif::NetworkInterface& ni, const DeviceRecord& proposed,
             const std::vector<const CameraSetting*>& changed);
    int Confirm(const OnvifSetTimes& times, const DeviceRecord& proposed,
                const std::vector<const CameraSetting*>& changed);

    const SetOptions& m_options;
    const CliInput& m_input;
    std::ostream& m_out;
    std::ostream& m_err;
    DiscoveryCollector m_collector;
    // Declared after m_collector, so the collector exists when this is built and outlives it. On a
    // stop it interrupts the collector, so a wait in Next returns before its deadline.
    const StopWakeup m_wakeOnStop{m_input, [this] { m_collector.Interrupt(); }};
    // Must follow m_collector for the same reason: the search posts into it.
    OnvifSearch m_search{m_collector};
    CFindH264Cam m_engine;
    CUpdateThread m_worker;
    // Set only when StartDiscovery reported Started; a failed native start leaves the run
    // ONVIF-only.
    bool m_nativeStarted = false;
    std::string m_bindIp;
    // A camera heard again overwrites its earlier reply under the same key.
    std::map<std::string, DeviceRecord> m_natives;  // heard while looking, by MAC and address
    onvif::OnvifCamera m_camera;

    // The result word and message End writes; the result word is one of "failed", "stopped",
    // "not-found", "refused", "account-refused", "confirmed" or "unconfirmed".
    std::string m_result;
    std::string m_message;
    // Each stays empty until Run reaches its step; End then prints null for it.
    std::optional<DeviceRecord> m_before, m_sent, m_after;
    std::vector<SettingFinding> m_findings;
    // True once findings were overridden with --force; End reports it.
    bool m_forced = false;
};

// Collects native replies and waits for the wanted endpoint until findSeconds pass. The first
// matching answer shortens the deadline to othersMilliseconds from then, so the other cameras can
// still be heard. For example, with 6 s, 1000 ms and an answer at 2 s, the loop ends at about 3 s.
// Later answers from the same endpoint replace the earlier one, and Left events are ignored.
std::optional<onvif::OnvifCamera> OnvifSetSession::Find(const OnvifSetTimes& times)
{
    std::optional<onvif::OnvifCamera> found;
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(times.findSeconds);
    while (!Stopped() && Clock::now() < deadline) {
        std::optional<DiscoveryReport> report = m_collector.Next(deadline);
        // No report means the wait timed out or was interrupted; the loop condition decides
        // whether to go on.
        if (!report)
            continue;
        if (report->kind == ReportKind::SearchReply) {
            m_natives[CameraKey(*report->record)] = *report->record;
        } else if (report->kind == ReportKind::Onvif && report->onvifEvent != onvif::WsdEvent::Left &&
                   report->onvifCamera->endpoint == m_options.endpoint) {
            // std::min only ever shortens the deadline, and only on the first match.
            if (!found)
                deadline = std::min(deadline, Clock::now() + std::chrono::milliseconds(times.othersMilliseconds));
            found = *report->onvifCamera;
        }
    }
    return found;
}

// Each refusal or failure before Send reports "nothing was sent".
int OnvifSetSession::Run(const OnvifSetTimes& times)
{
    m_bindIp = m_options.bindIp.empty() ? DefaultBindAddress() : m_options.bindIp;
    if (m_bindIp.empty())
        return End("failed", "no network interface with an IPv4 address; use --bind ADDR", CLI_FAILED);
    // The ONVIF search must start. A failed native discovery is tolerated and only leaves fewer
    // addresses for the checks.
    if (!m_search.Start(m_bindIp, kOnvifProbeInterval))
        return End("failed", "cannot start the ONVIF search on " + m_bindIp + ": " + m_search.Error(), CLI_FAILED);
    // The native cameras' addresses count for the checks as well.
    m_nativeStarted = StartDiscovery(m_engine, m_worker, m_bindIp, &m_collector) == DiscoveryStartResult::Started;

    const std::optional<onvif::OnvifCamera> found = Find(times);
    // Stopped is checked before not-found, so a stop is reported as such.
    if (Stopped())
        return End("stopped", "stopped before the camera was found; nothing was sent", CLI_STOPPED);
    if (!found)
        return End("not-found", "no ONVIF camera with endpoint " + PrintableText(m_options.endpoint) +
                                    " answered within " + std::to_string(times.findSeconds) + " s; nothing was sent",
                   CLI_FAILED);
    m_camera = *found;
    Say("found " + PrintableText(m_camera.endpoint) + " at " + PrintableText(m_camera.xaddr) + " (" +
        PrintableText(m_camera.name) + ")");

    onvif::DeviceClient client(m_camera.xaddr, std::string(ConnText(m_options.account.conn.szUser)),
                               std::string(ConnText(m_options.account.conn.szPassword)), kOnvifTimeoutMs);
    // A stop ends the call under way instead of its timeout.
    const StopWakeup abortOnStop(m_input, [&client] { client.Abort(); });
    onvif::NetworkSettings network;
    const onvif::OnvifResult read = client.GetNetworkSettings(&network);
    // Checked before the read result, because a call aborted by a stop also fails.
    if (Stopped())
        return End("stopped", "stopped before the settings were sent; nothing was sent", CLI_STOPPED);
    if (!read.Ok())
        return End(read.error == onvif::OnvifError::AccountRefused ? "account-refused" : "failed",
                   "cannot read the settings: " + PrintableText(read.message) + "; nothing was sent", CLI_FAILED);
    // m_camera.ip comes from discovery, so it picks the interface the camera answered on.
    const onvif::NetworkInterface* ni = InterfaceAt(network, m_camera.ip);
    if (!ni)
        return End("failed", "the camera lists no network interface; nothing was sent", CLI_FAILED);
    const DeviceRecord before = AsRecord(network, *ni, m_camera);
    m_before = before;

    DeviceRecord proposed = before;
    if (!ApplySetOptions(m_options, proposed))
        return End("refused", "a setting does not fit its field; nothing was sent", CLI_FAILED);
    // The account fields are zeroed, so whatever ApplySetOptions put there is not kept in m_sent
    // or passed to the checks.
    std::memset(proposed.szAccount, 0, sizeof proposed.szAccount);
    std::memset(proposed.szPassword, 0, sizeof proposed.szPassword);
    m_sent = proposed;
    // Refused even with --force, because these fields would not take effect while DHCP stays on.
    if (proposed.byDhcp == 1 && (m_options.ip || m_options.mask || m_options.gateway))
        return End("refused",
                   "the camera takes its address from DHCP and would ignore --ip, --mask and --gateway; add --dhcp off "
                   "to give it a fixed address; nothing was sent",
                   CLI_FAILED);

    // Every other camera heard: the native ones but the camera itself (at its
    // address it answers both), and the other ONVIF cameras.
    std::vector<DeviceRecord> others;
    for (const auto& [key, record] : m_natives) {
        // The camera answers the native search too, at its own address, so that reply is left out
        // of the clash check.
        if (Field(record.szIP) != m_camera.ip)
            others.push_back(record);
    }
    for (const onvif::OnvifCamera& camera : m_search.Cameras()) {
        if (camera.endpoint == m_camera.endpoint)
            continue;
        // Discovery gives only the address of another ONVIF camera, so the record holds just szIP.
        DeviceRecord record = ClearedRecord();
        PutFieldText(record.szIP, camera.ip);
        others.push_back(record);
    }
    std::vector<std::string> computer = LocalIPv4Addresses();
    // The bind address is added in case LocalIPv4Addresses does not list it.
    computer.push_back(m_bindIp);
    m_findings = CheckCameraSettings(before, proposed, others, computer, m_bindIp);
    // Discovery tells no MAC of an ONVIF camera: its endpoint names it instead.
    const std::string noMac = MacText(ClearedRecord());
    for (SettingFinding& finding : m_findings) {
        if (finding.problem != SettingProblem::AddressUsedByCamera || finding.detail != noMac)
            continue;
        for (const onvif::OnvifCamera& camera : m_search.Cameras()) {
            if (camera.endpoint != m_camera.endpoint && camera.ip == Field(proposed.szIP))
                finding.detail = PrintableText(camera.endpoint);
        }
    }
    // Checked after the other checks and refused even with --force. The finding is still added so
    // the JSON lists it.
    if (m_options.port && *m_options.port > 65535) {
        m_findings.push_back({SettingProblem::PortOutOfRange, std::to_string(*m_options.port)});
        return End("refused", "the HTTP port " + std::to_string(*m_options.port) + " does not fit; nothing was sent",
                   CLI_FAILED);
    }
    // Without --force, all findings go into one refusal message. With --force, each finding is
    // printed as a warning and the run goes on.
    if (!m_findings.empty()) {
        if (!m_options.force) {
            std::string message = "refused: " + SettingFindingText(m_findings.front());
            for (size_t i = 1; i < m_findings.size(); ++i)
                message += "; " + SettingFindingText(m_findings[i]);
            return End("refused", message + "; nothing was sent (--force sends anyway)", CLI_FAILED);
        }
        m_forced = true;
        for (const SettingFinding& finding : m_findings)
            Say("warning: " + SettingFindingText(finding) + " (sent anyway: --force)");
    }
    const std::vector<const CameraSetting*> changed = ChangedSettings(before, proposed);
    // Nothing changed means nothing to send; the current settings count as the confirmed result.
    if (changed.empty()) {
        m_after = before;
        return End("confirmed", "confirmed: the camera already has these settings; nothing was sent", CLI_OK);
    }
    // The last stop check before anything reaches the camera.
    if (Stopped())
        return End("stopped", "stopped before the settings were sent; nothing was sent", CLI_STOPPED);
    const int sent = Send(client, *ni, proposed, changed);
    if (sent != CLI_OK)
        return sent;
    return Confirm(times, proposed, changed);
}

// Sends only the changed groups, in the order address, gateway, DNS, then port. It asks for a
// reboot if either the address call or the port call reports one is needed. The first refusal ends
// the run and names what was already sent.
int OnvifSetSession::Send(onvif::DeviceClient& client, const onvif::NetworkInterface& ni,
                          const DeviceRecord& proposed, const std::vector<const CameraSetting*>& changed)
{
    auto isChanged = [&changed](const char* name) {
        for (const CameraSetting* s : changed) {
            if (std::strcmp(s->name, name) == 0)
                return true;
        }
        return false;
    };
    bool reboot = false;
    std::vector<std::string> done;
    // Builds the tail of the message. For example, done = {"address", "gateway"} gives "; already
    // sent: address, gateway". A stop is checked first because an aborted call also comes back
    // failed.
    auto failed = [&](const char* what, const onvif::OnvifResult& result) {
        const std::string already =
            done.empty() ? std::string("; nothing was changed") : "; already sent: " + [&done] {
                std::string list;
                for (const std::string& d : done)
                    list += (list.empty() ? "" : ", ") + d;
                return list;
            }();
        if (Stopped())
            return End("stopped", std::string("stopped while sending") + already + "; the camera may still change",
                       CLI_STOPPED);
        return End(result.error == onvif::OnvifError::AccountRefused ? "account-refused" : "failed",
                   std::string(what) + ": " + PrintableText(result.message) + already, CLI_FAILED);
    };
    Say("sending the new settings to " + PrintableText(m_camera.xaddr));
    // DHCP, address and prefix travel in one interface change, so all three are sent when any of
    // them changed.
    if (isChanged("ip") || isChanged("mask") || isChanged("dhcp")) {
        onvif::InterfaceChange change;
        change.token = ni.token;
        change.dhcp = proposed.byDhcp == 1;
        change.ip = Field(proposed.szIP);
        change.prefix = MaskPrefix(Field(proposed.szMask));
        bool needed = false;
        const onvif::OnvifResult result = client.SetNetworkInterfaces(change, &needed);
        if (!result.Ok())
            return failed("the camera refused the address", result);
        reboot = reboot || needed;
        done.emplace_back("address");
    }
    if (isChanged("gateway")) {
        const onvif::OnvifResult result = client.SetNetworkDefaultGateway(Field(proposed.szGateway));
        if (!result.Ok())
            return failed("the camera refused the gateway", result);
        done.emplace_back("gateway");
    }
    if (isChanged("dns1") || isChanged("dns2")) {
        std::vector<std::string> servers;
        // Empty DNS fields are dropped; when both are empty, an empty list is sent.
        for (const std::string& server : {Field(proposed.szDns1), Field(proposed.szDns2)}) {
            if (!server.empty())
                servers.push_back(server);
        }
        const onvif::OnvifResult result = client.SetDns(servers);
        if (!result.Ok())
            return failed("the camera refused the DNS servers", result);
        done.emplace_back("DNS servers");
    }
    // Last: cameras move their web server, the device service with it, at once.
    if (isChanged("port")) {
        bool needed = false;
        const onvif::OnvifResult result = client.SetHttpPort(proposed.nHttpPort, &needed);
        if (!result.Ok())
            return failed("the camera refused the HTTP port", result);
        reboot = reboot || needed;
        done.emplace_back("HTTP port");
    }
    if (reboot) {
        const onvif::OnvifResult result = client.SystemReboot();
        // After a new port the old one may no longer answer: the camera is
        // restarting already, or waits there; the confirmation tells which.
        if (!result.Ok() && !(isChanged("port") && result.error == onvif::OnvifError::Unreachable))
            return failed("the camera did not restart to take the change", result);
        Say("accepted; the camera restarts to take the change");
    } else {
        Say("accepted");
    }
    return CLI_OK;
}

// Probes again every probeAgain until waitSeconds pass, watching the search's list for the same
// endpoint. With a fixed address the camera must answer at wantIp; with DHCP any address counts. A
// readable interface must match every changed setting, while a camera that answers but cannot be
// read is still confirmed.
int OnvifSetSession::Confirm(const OnvifSetTimes& times, const DeviceRecord& proposed,
                             const std::vector<const CameraSetting*>& changed)
{
    const std::string wantIp = Field(proposed.szIP);
    const bool anyAddress = proposed.byDhcp == 1;  // the DHCP server decides
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(m_options.waitSeconds);
    std::optional<onvif::OnvifCamera> seen;
    std::string lastRead;  // why the settings at the new address could not be read
    while (!Stopped() && Clock::now() < deadline) {
        m_search.ProbeNow();
        const Clock::time_point next = std::min(deadline, Clock::now() + times.probeAgain);
        // Only waits: Next returns early on a report or an interrupt, and its result is discarded.
        while (!Stopped() && Clock::now() < next)
            m_collector.Next(next);  // the search keeps its own list; this only waits
        for (const onvif::OnvifCamera& camera : m_search.Cameras()) {
            if (camera.endpoint != m_camera.endpoint)
                continue;
            // Kept even at the old address, so a timeout can say where the camera still answers.
            seen = camera;
            if (!anyAddress && camera.ip != wantIp)
                continue;
            onvif::DeviceClient client(camera.xaddr, std::string(ConnText(m_options.account.conn.szUser)),
                                       std::string(ConnText(m_options.account.conn.szPassword)), kOnvifTimeoutMs);
            const StopWakeup abortOnStop(m_input, [&client] { client.Abort(); });
            onvif::NetworkSettings network;
            const onvif::OnvifResult read = client.GetNetworkSettings(&network);
            // Leaves the for loop; the while condition then ends the wait, and the stop is
            // reported after it.
            if (Stopped())
                break;
            const onvif::NetworkInterface* ni = read.Ok() ? InterfaceAt(network, camera.ip) : nullptr;
            if (!ni) {
                // Answering at the new address is the proof; the settings are a bonus.
                lastRead = read.Ok() ? "no interface listed" : read.message;
                // Unreachable means the camera may still be restarting, so the next round tries
                // again. Other read failures, such as a refused account, still prove the camera
                // answers at the new address.
                if (read.error == onvif::OnvifError::Unreachable)
                    continue;  // still restarting
                // The proposed settings with the address actually seen, since DHCP may have
                // assigned a different one.
                DeviceRecord after = proposed;
                PutFieldText(after.szIP, camera.ip);
                m_after = after;
                return End("confirmed",
                           "confirmed: " + PrintableText(camera.endpoint) + " answers at " +
                               PrintableText(camera.xaddr) + " (its settings could not be read: " +
                               PrintableText(lastRead) + ")",
                           CLI_OK);
            }
            const DeviceRecord after = AsRecord(network, *ni, camera);
            m_after = after;
            // An empty difference text means every changed setting matches. Otherwise m_after
            // keeps this reading and the wait goes on.
            if (Differences(changed, after, proposed).empty())
                return End("confirmed",
                           "confirmed: " + PrintableText(camera.endpoint) + " answers at " +
                               PrintableText(camera.xaddr) + " with the new settings",
                           CLI_OK);
        }
    }
    if (Stopped())
        return End("stopped", "stopped while waiting for the camera; it may still change", CLI_STOPPED);
    const std::string wait = std::to_string(m_options.waitSeconds) + " s";
    // After the wait: m_after means the camera was read but differed; seen means it answered only
    // at another address; neither means no answer at all.
    if (m_after)
        return End("unconfirmed",
                   "accepted, but the camera still answers with other settings (" +
                       Differences(changed, *m_after, proposed) + ") after " + wait,
                   CLI_FAILED);
    if (seen)
        return End("unconfirmed",
                   "accepted, but the camera still answers at " + PrintableText(seen->xaddr) + ", not at " + wantIp +
                       ", after " + wait,
                   CLI_FAILED);
    return End("unconfirmed", "accepted, but no answer since the change (waited " + wait + ")", CLI_FAILED);
}

// Stops the searches first so nothing posts while the result is written. In JSON mode one object
// is written, with the mac taken from the before record. A success message goes to out only in
// text mode; a failure always goes to err.
int OnvifSetSession::End(const std::string& result, const std::string& message, int code)
{
    StopSearches();
    m_result = result;
    m_message = message;
    if (m_options.json) {
        m_out << "{\"command\": \"set\", \"endpoint\": " << JsonQuoted(m_options.endpoint)
              << ", \"mac\": " << JsonQuoted(m_before ? MacText(*m_before) : std::string())
              << ", \"result\": " << JsonQuoted(m_result) << ", \"message\": " << JsonQuoted(m_message);
        // Pointers to the members, so no record is copied just to print it.
        const std::pair<const char*, const std::optional<DeviceRecord>*> records[] = {
            {"before", &m_before}, {"sent", &m_sent}, {"after", &m_after}};
        for (const auto& [name, record] : records)
            m_out << ", \"" << name << "\": " << (*record ? RecordJson(**record) : std::string("null"));
        m_out << ", \"findings\": [";
        const char* separator = "";
        for (const SettingFinding& f : m_findings) {
            m_out << separator << "{\"problem\": " << JsonQuoted(SettingProblemName(f.problem))
                  << ", \"detail\": " << JsonQuoted(f.detail) << ", \"text\": " << JsonQuoted(SettingFindingText(f))
                  << '}';
            separator = ", ";
        }
        m_out << "], \"forced\": " << (m_forced ? "true" : "false") << "}" << std::endl;
    }
    if (code == CLI_OK)
        Say(m_message);
    else
        m_err << "vistrel-cli set: " << m_message << '\n';
    return code;
}

}  // namespace

int RunOnvifSet(const SetOptions& options, const CliInput& input, std::ostream& out, std::ostream& err,
                OnvifSetTimes times)
{
    // The session's destructor stops the searches when this function returns.
    OnvifSetSession session(options, input, out, err);
    return session.Run(times);
}
