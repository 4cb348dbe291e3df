// SPDX-License-Identifier: GPL-3.0-or-later
#include "camera_follower.h"

#include <chrono>
#include <cstring>
#include <map>

#include "discovery/discovery_control.h"
#include "discovery/discovery_messages.h"
#include "support/text_number.h"

namespace {

// Appended to each message that ends or prevents following, so the user knows that moved cameras
// are lost.
const char* const kNotFollowed = "; cameras that change their address will not be followed";

}  // namespace

CameraFollower::CameraFollower(std::string bindIp, IClock& workerClock, std::ostream& err)
    : m_bindIp(std::move(bindIp)), m_err(err), m_table(m_rows, m_window), m_worker(workerClock)
{
}

CameraFollower::~CameraFollower()
{
    // Stop does nothing when discovery never started or was already stopped.
    Stop();
}

bool CameraFollower::Start()
{
    // Without an address, m_bRunning stays false, so Update and Find do nothing from here on.
    if (m_bindIp.empty()) {
        m_err << "vistrel-cli upgrade: no network interface with an IPv4 address to search from (use --bind ADDR)"
              << kNotFollowed << '\n';
        return false;
    }
    const DiscoveryStartResult started = StartDiscovery(m_engine, m_worker, m_bindIp, &m_collector);
    if (started != DiscoveryStartResult::Started) {
        // A failed start is still followed by StopDiscovery before the message, and m_bRunning
        // stays false.
        StopDiscovery(m_engine, m_worker);
        m_err << "vistrel-cli upgrade: cannot start the discovery "
              << (started == DiscoveryStartResult::ListenFailed ? "receive thread" : "worker") << kNotFollowed
              << '\n';
        return false;
    }
    m_bRunning = true;
    return true;
}

void CameraFollower::Update()
{
    // Reports already waiting only: the batch's loop must not stall here.
    while (m_bRunning) {
        // A deadline of now takes only the reports already waiting; the loop ends when none is
        // left or when GiveUp clears m_bRunning.
        const std::optional<DiscoveryReport> report = m_collector.Next(std::chrono::steady_clock::now());
        if (!report)
            return;
        if (report->kind == ReportKind::SearchReply) {
            m_table.AddOrUpdateDevice(*report->record);
        } else if (report->kind == ReportKind::Refresh) {
            // Shared MACs are noted before RefreshTable, on the table as the ending period left
            // it.
            NoteSharedMacs();
            m_table.RefreshTable();
        } else if (report->kind == ReportKind::WorkerFailure) {
            const int error = m_engine.LastError();
            // A failed socket ends following through GiveUp. Send failures only warn once, because
            // the worker keeps trying.
            if (report->code == DISCOVERY_EVENT_SOCKET_FAILED) {
                GiveUp("cannot open the discovery socket on " + m_bindIp + ": " + std::strerror(error));
            } else if (!m_bSendWarned) {
                // The worker tries again at every search; one line says it all.
                m_bSendWarned = true;
                m_err << "vistrel-cli upgrade: cannot send the search request from " << m_bindIp << ": "
                      << std::strerror(error) << "; trying again\n";
            }
        }
    }
}

std::optional<CameraPlace> CameraFollower::Find(const std::string& mac, const std::string& oldHost)
{
    DeviceRecord wanted = ClearedRecord();
    // An unparsable MAC gives nothing. Parsing and reformatting it makes its text compare equal to
    // MacText of the table rows.
    if (!m_bRunning || !ParseMacText(mac, wanted.byMac))
        return std::nullopt;
    const std::string macText = MacText(wanted);
    // A MAC marked shared is never followed, whatever the table shows later.
    if (m_sharedMacs.count(macText) != 0)
        return std::nullopt;
    // The table is changed on this thread only, so it is never busy here.
    std::vector<const DeviceRecord*> rows;
    std::set<std::string> answering;  // addresses heard since the last refresh
    for (const DeviceRecord& entry : m_table.Devices()) {
        if (MacText(entry) != macText)
            continue;
        rows.push_back(&entry);
        if (entry.bSeen)
            answering.emplace(vistrel::Trimmed(FieldText(entry.szIP)));
    }
    // Two devices, or a camera that moved a moment ago: wait and see.
    if (answering.size() > 1)
        return std::nullopt;
    // Still listed at the old address: it may yet answer there, and moving
    // now could reach another device that took the address meanwhile.
    if (rows.size() != 1 || vistrel::Trimmed(FieldText(rows[0]->szIP)) == vistrel::Trimmed(oldHost))
        return std::nullopt;
    return CameraPlace{std::string(vistrel::Trimmed(FieldText(rows[0]->szIP))), rows[0]->nHttpPort};
}

void CameraFollower::NoteSharedMacs()
{
    // Gathers the addresses that answered each MAC during the ending period, counting only rows
    // marked seen.
    std::map<std::string, std::set<std::string>> answering;
    for (const DeviceRecord& entry : m_table.Devices()) {
        if (entry.bSeen)
            answering[MacText(entry)].emplace(vistrel::Trimmed(FieldText(entry.szIP)));
    }
    std::set<std::string> twoAddresses;
    for (const auto& [mac, addresses] : answering) {
        if (addresses.size() < 2)
            continue;
        twoAddresses.insert(mac);
        // A MAC is marked only after two addresses in two periods running. A camera that moves
        // shows both its old and new address for one period only; two devices keep doing so.
        if (m_twoAddressesLastPeriod.count(mac) != 0)
            MarkShared(mac, addresses);
    }
    // The next refresh compares against this period's MACs alone.
    m_twoAddressesLastPeriod = std::move(twoAddresses);
}

void CameraFollower::MarkShared(const std::string& mac, const std::set<std::string>& addresses)
{
    // The insert fails for a MAC already marked, so each MAC is reported once; nothing in this
    // file unmarks it.
    if (!m_sharedMacs.insert(mac).second)
        return;
    std::string list;
    for (const std::string& address : addresses)
        list += (list.empty() ? "" : " and ") + address;
    m_err << "vistrel-cli upgrade: the MAC " << mac << " answers from " << list
          << "; more than one device has it, so its camera will not be followed to another address\n";
}

void CameraFollower::Stop()
{
    if (!m_bRunning)
        return;
    // Cleared before StopDiscovery, so the destructor or a second call returns early.
    m_bRunning = false;
    StopDiscovery(m_engine, m_worker);
}

void CameraFollower::GiveUp(const std::string& why)
{
    m_err << "vistrel-cli upgrade: " << why << kNotFollowed << '\n';
    // Flushed at once so the message shows before discovery is stopped.
    m_err.flush();
    Stop();
}
