// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/camera_table.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <unordered_set>

#include "app/onvif_pairing.h"
#include "app/onvif_rows.h"
#include "support/text_number.h"
#include "support/utf8_text.h"

namespace {

using vistrel::Trimmed;

// RowMatchesDevice compares the list cell against this same text that InsertDeviceRow wrote, so a
// name changed by vistrel::ValidUtf8 does not force a rewrite on every refresh.
std::string NameText(const DeviceRecord& record)
{
    return vistrel::ValidUtf8(FieldText(record.szName));
}

// Matches the way CameraKey tells cameras apart. An ONVIF record equals only another ONVIF record
// with the same endpoint; a native one equals a record with the same MAC bytes and address text.
bool SameCamera(const DeviceRecord& a, const DeviceRecord& b)
{
    if (IsOnvifRecord(a) || IsOnvifRecord(b))
        return IsOnvifRecord(a) && IsOnvifRecord(b) && OnvifEndpoint(a) == OnvifEndpoint(b);
    return std::memcmp(a.byMac, b.byMac, sizeof a.byMac) == 0 && FieldText(a.szIP) == FieldText(b.szIP);
}

}  // namespace

std::string CameraKey(const DeviceRecord& record)
{
    if (IsOnvifRecord(record)) {
        // A zero byte after the MAC: no native key has one there.
        std::string key(sizeof record.byMac + 1, '\0');
        key += OnvifEndpoint(record);
        return key;
    }
    // A native camera that changes its address gets a separate key and entry; the old one stays
    // until RefreshTable finds it unseen.
    std::string key(reinterpret_cast<const char*>(record.byMac), sizeof record.byMac);
    key += FieldText(record.szIP);
    return key;
}

CCameraTable::CCameraTable(ICameraList& list, ICameraTableOwner& owner)
    : m_list(list), m_owner(owner), m_curDevice(ClearedRecord())
{
}

// An empty list also drops the selection.
void CCameraTable::CountChanged()
{
    const int count = m_list.RowCount();
    m_owner.UpdateCountLabel(count);
    if (count == 0)
        ClearSelection();
}

// Needed after any erase, since the later entries' positions shift.
void CCameraTable::RebuildIndex()
{
    m_index.clear();
    m_index.reserve(m_vecDevice.size());
    for (size_t i = 0; i < m_vecDevice.size(); ++i)
        m_index.emplace(CameraKey(m_vecDevice[i]), i);
}

// While another table operation runs, m_bTableBusy makes this call do nothing. The lock keeps
// FindCameraByMac on other threads out while the vector changes.
void CCameraTable::AddOrUpdateDevice(const DeviceRecord& record)
{
    if (m_bTableBusy)
        return;  // dropped; the camera's next reply brings it again
    m_bTableBusy = 1;
    {
        std::lock_guard lock(m_changeLock);
        // One hash lookup both finds an existing entry and reserves the position a new one will
        // take.
        const auto [found, added] = m_index.emplace(CameraKey(record), m_vecDevice.size());
        if (!added) {
            // Its row is brought up to date by the next refresh.
            m_vecDevice[found->second] = record;
        } else {
            m_vecDevice.push_back(record);
            // Appended as the last row, keeping row i and entry i the same camera.
            InsertDeviceRow(m_list.RowCount(), record);
            // An ONVIF camera at this address is this camera: its row goes.
            if (!m_onvifAddresses.empty() && !IsOnvifRecord(record) &&
                m_onvifAddresses.count(std::string(FieldText(record.szIP))) != 0)
                SyncOnvifRows();
        }
    }
    // Called after the lock is released, since it calls into the owner.
    CountChanged();
    m_bTableBusy = 0;
}

// The row index is stored as item data; the port is written in decimal.
void CCameraTable::InsertDeviceRow(int row, const DeviceRecord& record)
{
    char port[16];
    std::snprintf(port, sizeof port, "%d", record.nHttpPort);
    m_list.InsertRow(row, RowModeText(record), row);
    m_list.SetCellText(row, 1, NameText(record));
    m_list.SetCellText(row, 2, std::string(FieldText(record.szIP)));
    m_list.SetCellText(row, 3, port);
}

// The Mode column is not compared; the port is compared as a number, so padding or trailing text
// does not count as a change.
int CCameraTable::RowMatchesDevice(int row, const DeviceRecord& record)
{
    const std::string name = NameText(record);
    return Trimmed(m_list.CellText(row, 1)) == Trimmed(name) &&
           Trimmed(m_list.CellText(row, 2)) == Trimmed(FieldText(record.szIP)) &&
           vistrel::LeadingInt(m_list.CellText(row, 3)) == record.nHttpPort;
}

int CCameraTable::IsCurrentDevice(const DeviceRecord& record) const
{
    return SameCamera(m_curDevice, record);
}

void CCameraTable::RefreshTable()
{
    if (m_bTableBusy)
        return;
    m_bTableBusy = 1;
    {
        std::lock_guard lock(m_changeLock);
        // Entries that stay are moved down over the ones that leave, in one
        // pass; the list sees the same row operations, in the same order, as if
        // each leaving entry were erased on the spot.
        int rows = m_list.RowCount();
        // kept is both the next free slot in the vector and the list row of the entry being looked
        // at.
        size_t kept = 0;
        for (size_t i = 0; i < m_vecDevice.size(); ++i) {
            // A copy, since bSeen is cleared before it is stored back at kept, which is at most i.
            DeviceRecord entry = m_vecDevice[i];
            const int row = static_cast<int>(kept);
            // ONVIF rows leave when WS-Discovery says so.
            if (!entry.bSeen && !IsOnvifRecord(entry)) {
                // Cleared before the row goes, so the owner never shows a camera that has left.
                if (IsCurrentDevice(entry))
                    ClearSelection();
                m_list.DeleteRow(row);
                if (m_nSelected > row)
                    --m_nSelected;  // it still designates the same camera
                // Reread because the list shrank by one row.
                rows = m_list.RowCount();
                continue;
            }
            // Guards against a list shorter than the vector.
            if (row < rows && !RowMatchesDevice(row, entry)) {
                m_list.DeleteRow(row);
                InsertDeviceRow(row, entry);
            }
            // Cleared so the entry leaves at the next refresh, unless a later record with bSeen
            // set replaces it first.
            entry.bSeen = 0;
            m_vecDevice[kept++] = entry;
        }
        m_vecDevice.resize(kept);
        RebuildIndex();
        // A native camera that left may leave its ONVIF side alone again.
        SyncOnvifRows();
    }
    CountChanged();
    m_bTableBusy = 0;
}

// A selected row past the end of the vector counts as no selection. m_curDevice is a copy, so the
// owner sees the camera as it was when clicked.
void CCameraTable::OnListClick()
{
    const int row = m_list.FirstSelectedRow();
    if (row >= 0 && static_cast<size_t>(row) < m_vecDevice.size()) {
        m_nSelected = row;
        m_curDevice = m_vecDevice[static_cast<size_t>(row)];
        m_owner.ShowDevice(&m_curDevice);
    } else {
        m_nSelected = -1;
        m_curDevice = ClearedRecord();
        m_owner.ShowDevice(nullptr);
    }
}

// Leaves m_curDevice as it is; only OnListClick and ResetTable replace it.
void CCameraTable::ClearSelection()
{
    m_nSelected = -1;
    m_owner.ShowDevice(nullptr);
}

// The owner is told after the lock is released, as in the other operations.
void CCameraTable::ResetTable()
{
    m_nSelected = -1;
    m_list.DeleteAllRows();
    m_curDevice = ClearedRecord();
    {
        std::lock_guard lock(m_changeLock);
        m_vecDevice.clear();
        m_index.clear();
        m_onvif.clear();
        m_onvifAddresses.clear();
        m_onvifSeen = false;
    }
    m_owner.UpdateCountLabel(0);
    m_owner.ShowDevice(nullptr);
}

// A linear scan in row order: the first native entry whose MAC text equals the trimmed mac wins.
int CCameraTable::FindCameraByMac(const std::string& mac, std::string& ip, uint16_t& port)
{
    // Being changed (on this thread or another): the caller tries again at
    // its next tick. The flag answers for this thread, the lock for others.
    if (m_bTableBusy)
        return 0;
    std::unique_lock lock(m_changeLock, std::try_to_lock);
    if (!lock.owns_lock())
        return 0;
    const std::string_view wanted = Trimmed(mac);
    for (const DeviceRecord& entry : m_vecDevice) {
        if (!IsOnvifRecord(entry) && MacText(entry) == wanted) {
            ip = std::string(Trimmed(FieldText(entry.szIP)));
            port = entry.nHttpPort;
            return 1;
        }
    }
    return 0;
}

void CCameraTable::AddOrUpdateOnvif(const onvif::OnvifCamera& camera)
{
    if (m_bTableBusy || camera.endpoint.empty())
        return;  // dropped; the camera's next answer brings it again
    m_bTableBusy = 1;
    {
        std::lock_guard lock(m_changeLock);
        // From here on SyncOnvifRows does its work; ResetTable turns it off again.
        m_onvifSeen = true;
        auto found = m_onvif.find(camera.endpoint);
        if (found != m_onvif.end()) {
            if (--m_onvifAddresses[found->second.ip] == 0)
                m_onvifAddresses.erase(found->second.ip);
            found->second = camera;
        } else {
            m_onvif.emplace(camera.endpoint, camera);
        }
        ++m_onvifAddresses[camera.ip];
        SyncOnvifRows();
    }
    CountChanged();
    m_bTableBusy = 0;
}

// An unknown endpoint changes nothing, but the count label is still refreshed.
void CCameraTable::RemoveOnvif(const std::string& endpoint)
{
    if (m_bTableBusy)
        return;
    m_bTableBusy = 1;
    {
        std::lock_guard lock(m_changeLock);
        auto found = m_onvif.find(endpoint);
        if (found != m_onvif.end()) {
            if (--m_onvifAddresses[found->second.ip] == 0)
                m_onvifAddresses.erase(found->second.ip);
            m_onvif.erase(found);
            SyncOnvifRows();
        }
    }
    CountChanged();
    m_bTableBusy = 0;
}

// The map's std::less<> lets a string_view be looked up without building a string.
const onvif::OnvifCamera* CCameraTable::FindOnvif(std::string_view endpoint) const
{
    const auto found = m_onvif.find(endpoint);
    return found == m_onvif.end() ? nullptr : &found->second;
}

// The address count is a cheap first filter; IsSameCamera then decides, and the first match in
// endpoint order wins.
std::string CCameraTable::PairedEndpoint(const DeviceRecord& native) const
{
    if (IsOnvifRecord(native) || m_onvifAddresses.count(std::string(FieldText(native.szIP))) == 0)
        return {};
    for (const auto& [endpoint, camera] : m_onvif) {
        if (IsSameCamera(native, camera))
            return endpoint;
    }
    return {};
}

// Removes the row and the entry together so they stay aligned. m_index is left stale, so callers
// must rebuild it.
void CCameraTable::EraseEntry(size_t index)
{
    const int row = static_cast<int>(index);
    if (IsCurrentDevice(m_vecDevice[index]))
        ClearSelection();
    m_list.DeleteRow(row);
    if (m_nSelected > row)
        --m_nSelected;  // it still designates the same camera
    m_vecDevice.erase(m_vecDevice.begin() + static_cast<std::ptrdiff_t>(index));
}

void CCameraTable::SyncOnvifRows()
{
    // A site without ONVIF cameras costs the native refresh nothing.
    if (!m_onvifSeen)
        return;
    // The addresses of native entries that some ONVIF camera also reports.
    std::unordered_set<std::string> nativeAddresses;
    for (const DeviceRecord& entry : m_vecDevice) {
        if (!IsOnvifRecord(entry) && m_onvifAddresses.count(std::string(FieldText(entry.szIP))) != 0)
            nativeAddresses.emplace(FieldText(entry.szIP));
    }
    // Pairing here goes by address alone: an ONVIF camera with an address where a native camera is
    // listed has no row.
    const auto paired = [&](const onvif::OnvifCamera& camera) {
        return !camera.ip.empty() && nativeAddresses.count(camera.ip) != 0;
    };
    bool erased = false;
    // Walks backwards, so erasing entry i does not move the entries still to be visited.
    for (size_t i = m_vecDevice.size(); i-- > 0;) {
        if (!IsOnvifRecord(m_vecDevice[i]))
            continue;
        const onvif::OnvifCamera* camera = FindOnvif(OnvifEndpoint(m_vecDevice[i]));
        // Null means WS-Discovery no longer reports that endpoint.
        if (camera == nullptr || paired(*camera)) {
            EraseEntry(i);
            erased = true;
        }
    }
    // Rebuilt before the emplace below, which relies on positions being current.
    if (erased)
        RebuildIndex();
    for (const auto& [endpoint, camera] : m_onvif) {
        if (paired(camera))
            continue;
        const std::optional<DeviceRecord> record = OnvifRecord(camera);
        // A camera that OnvifRecord cannot turn into a record gets no row.
        if (!record)
            continue;
        // New cameras are appended as the last row. Known ones are updated in place, and their row
        // is rewritten only when its cells differ.
        const auto [found, added] = m_index.emplace(CameraKey(*record), m_vecDevice.size());
        if (added) {
            m_vecDevice.push_back(*record);
            InsertDeviceRow(m_list.RowCount(), *record);
            continue;
        }
        const int row = static_cast<int>(found->second);
        m_vecDevice[found->second] = *record;
        if (row < m_list.RowCount() && !RowMatchesDevice(row, *record)) {
            m_list.DeleteRow(row);
            InsertDeviceRow(row, *record);
        }
        // Keeps the selected camera's shown record in step with its row.
        if (m_nSelected == row)
            m_curDevice = *record;
    }
}
