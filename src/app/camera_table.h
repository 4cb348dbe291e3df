// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's memory of the cameras found: one record per camera, in
// the order of the list's rows. It merges search replies (a camera is its MAC
// together with its IP address), ages out cameras that stopped answering,
// rewrites only rows that changed, follows the selected camera, and tells the
// upgrade windows where a camera with a given MAC is now. ONVIF cameras have
// rows too, keyed by their endpoint reference; they come and go as
// WS-Discovery says, not by the native ageing, and one that is also a listed
// native camera (the same address) has no row of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/camera_list.h"
#include "discovery/device_record.h"
#include "onvif/onvif_camera.h"

class CCameraTable {
public:
    CCameraTable(ICameraList& list, ICameraTableOwner& owner);
    CCameraTable(const CCameraTable&) = delete;
    CCameraTable& operator=(const CCameraTable&) = delete;

    // Interface thread only, like everything but FindCameraByMac.
    void AddOrUpdateDevice(const DeviceRecord& record);
    void RefreshTable();
    void OnListClick();
    void ClearSelection();
    void ResetTable();

    // WS-Discovery's reports: found or changed, and left.
    void AddOrUpdateOnvif(const onvif::OnvifCamera& camera);
    void RemoveOnvif(const std::string& endpoint);
    // The ONVIF camera with that endpoint as WS-Discovery knows it, listed or
    // paired with a native row; null when none.
    const onvif::OnvifCamera* FindOnvif(std::string_view endpoint) const;
    // The endpoint of the ONVIF camera a native camera also is; empty when none.
    std::string PairedEndpoint(const DeviceRecord& native) const;

    // Any thread. 1 with the camera's address and port, 0 when no camera has
    // that MAC text or when the table is being changed right now.
    int FindCameraByMac(const std::string& mac, std::string& ip, uint16_t& port);

    void InsertDeviceRow(int row, const DeviceRecord& record);
    int RowMatchesDevice(int row, const DeviceRecord& record);
    int IsCurrentDevice(const DeviceRecord& record) const;

    // What the commands read.
    const std::vector<DeviceRecord>& Devices() const { return m_vecDevice; }
    int Selected() const { return m_nSelected; }
    const DeviceRecord& CurrentDevice() const { return m_curDevice; }
    bool Busy() const { return m_bTableBusy != 0; }

    // Runs read(devices) with the table marked busy, unless it already is
    // (then false and nothing runs). For work that must see one state of the table.
    template <class Read>
    bool ReadExclusively(Read read)
    {
        if (m_bTableBusy)
            return false;
        m_bTableBusy = 1;
        read(static_cast<const std::vector<DeviceRecord>&>(m_vecDevice));
        m_bTableBusy = 0;
        return true;
    }

private:
    void CountChanged();
    void RebuildIndex();
    // Gives every unpaired ONVIF camera its row, up to date, and takes away
    // the rows of those that left or are paired now.
    void SyncOnvifRows();
    void EraseEntry(size_t index);

    ICameraList& m_list;
    ICameraTableOwner& m_owner;

    std::vector<DeviceRecord> m_vecDevice;
    DeviceRecord m_curDevice;
    int m_nSelected = -1;
    // Set while a table operation runs; atomic because lookups from other
    // threads read it too.
    std::atomic<int> m_bTableBusy{0};

    // MAC bytes and address text -> entry: merging a reply costs the same with
    // five cameras or five thousand.
    std::unordered_map<std::string, size_t> m_index;
    // Held while the table changes; lookups from other threads only try it.
    std::mutex m_changeLock;

    // Every ONVIF camera WS-Discovery reports, by endpoint, and their addresses.
    std::map<std::string, onvif::OnvifCamera, std::less<>> m_onvif;
    std::unordered_map<std::string, int> m_onvifAddresses;
    bool m_onvifSeen = false;  // since the last reset
};

// The table's key of a camera: its six MAC bytes and its address text; for an
// ONVIF row, its endpoint reference.
std::string CameraKey(const DeviceRecord& record);
