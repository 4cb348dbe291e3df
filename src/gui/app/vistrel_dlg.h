// SPDX-License-Identifier: GPL-3.0-or-later
// The program's main window: the computer's adapters, the cameras found on
// the LAN, the camera pages and the commands. It owns discovery and the camera
// table; discovery's threads reach it only through the bridge.
#pragma once

#include <QDialog>
#include <QTimer>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/camera_conflicts.h"
#include "app/camera_table.h"
#include "discovery/find_h264_cam.h"
#include "discovery/update_thread.h"
#include "gui/app/camera_list_model.h"
#include "gui/app/onvif_worker.h"
#include "gui/app/window_services.h"
#include "gui/discovery_bridge.h"
#include "gui/app/adapter_probe.h"
#include "gui/widgets/dialog_units.h"
#include "netcard/adapter_info.h"
#include "netcard/adapter_monitor.h"
#include "onvif/ws_discovery.h"

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTableView;
class QToolButton;
class CXPButton;
class CDlgAssign;
class CDlgBasicInfo;
class CDlgOtherInfo;
class CDlgSmartUpgd;

class CVistrelDlg final : public QDialog, private ICameraTableOwner, private IDiscoveryEvents {
    Q_OBJECT

public:
    explicit CVistrelDlg(WindowServices services = DesktopServices(), QWidget* parent = nullptr);
    ~CVistrelDlg() override;

    void LoadTexts();
    bool StartDiscovery(const std::string& bindIp);
    void StopDiscovery();

    // The commands.
    void OnFind();
    void OnApply();
    void OnOneKeySet();
    void OnExport();
    void OnOpenWebPage();
    void OnAbout();
    // The selected cameras to a planned range of addresses, in a dialog of
    // their own; Make gives that dialog, or none while nothing is selected.
    void OnAssignAddresses();
    std::unique_ptr<CDlgAssign> MakeAssignDialog();
    std::vector<DeviceRecord> AssignableSelection() const;
    QAction* AssignAction() const { return m_actAssign; }
    // Others page: the login dialog, then the manual upgrade of its camera.
    void OnManualUpgrade();

    // For tests and the screenshots.
    CCameraTable& Table() { return m_table; }
    QTableView* CameraList() const { return m_listCamera; }
    QComboBox* AdapterBox() const { return m_comboAdapter; }
    // True while the short search on every adapter decides where to start.
    bool ChoosingAdapter() const { return m_probe != nullptr; }
    CDlgBasicInfo* GeneralPage() const { return m_pageGeneral; }
    QTabWidget* Tabs() const { return m_tab; }
    CDlgOtherInfo* OthersPage() const { return m_pageOthers; }
    CDlgSmartUpgd* SmartUpgradePage() const { return m_pageSmart; }
    // Where discovery's threads report; tests and the screenshots feed replies here.
    DiscoveryBridge& Bridge() { return m_bridge; }
    // The ONVIF side: WS-Discovery (null when it could not start) and the
    // device-service calls under way.
    onvif::WsDiscovery* OnvifDiscovery() const { return m_wsd.get(); }
    const OnvifWorker& OnvifCalls() const { return m_onvifWorker; }

    // The listed camera with that MAC address, which the upgrade windows
    // follow to its new address. None while two devices answer with that MAC:
    // a job must not move to the other one.
    std::optional<DeviceRecord> FindDeviceByMac(const uint8_t mac[6]) const;

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // ICameraTableOwner
    void ShowDevice(const DeviceRecord* record) override;
    void UpdateCountLabel(int count) override;
    // IDiscoveryEvents
    void OnSearchReply(const DeviceRecord& record) override;
    void OnRefreshList() override;
    void OnWorkerFailure(int code) override;
    void OnSetResult(int32_t result) override;
    void OnOnvifEvent(onvif::WsdEvent event, const onvif::OnvifCamera& camera) override;

    void CreateControls();
    void CreateAssignCommand();
    // The adapters (vistrel_adapters.cpp).
    void FillAdapters();
    void StartFirstDiscovery();
    void OnProbeFinished();
    void FollowAdapters();
    // The system's adapters read again after a change: the box and the panel
    // follow, the selection stays on its adapter.
    void RefreshAdapters();
    void ShowAdapters(const std::string& selectedKey);
    void SelectAdapter(int index);
    void SwitchDiscovery(const std::string& bindIp);
    void FillAdapterPanel(int index);
    void OnAdapterChanged(int position);
    void OnLanguageChanged(int position);
    // Marks the rows (and the General page's camera) that take part in a
    // conflict on the network, from the table as it stands.
    void UpdateConflicts();
    void Prompt(int textId, PromptIcon icon = PromptIcon::Information);
    // Shows a text once the current event is handled, so discovery's reports
    // never wait behind a message box.
    void PromptLater(int textId);
    const AdapterInfo* SelectedAdapter() const;
    bool SendSet(DeviceRecord& record, const Credentials& login, const SetTarget& target = {});
    // Warns about new settings that would lose the camera (an address in
    // use, a gateway it cannot reach, a broken mask); true to go on.
    bool ConfirmSettings(const DeviceRecord& current, const DeviceRecord& proposed);

    // ONVIF cameras (vistrel_onvif.cpp).
    void StartOnvifDiscovery(const std::string& bindIp);
    void StopOnvifDiscovery();
    void ShowOnvifCamera(const DeviceRecord& row);
    // The selected row's endpoint; empty when it is not an ONVIF camera.
    std::string SelectedOnvifEndpoint() const;
    // The account kept for the camera, asked for the first time; false when
    // the user cancels.
    bool OnvifAccountFor(const std::string& endpoint, OnvifAccount* account);
    void ReadOnvifSettings(const std::string& endpoint);
    void OnOnvifSettingsRead(const std::string& endpoint, const onvif::OnvifResult& result,
                             const onvif::NetworkSettings& settings);
    // The settings last read from the selected ONVIF camera; null when none.
    const DeviceRecord* SelectedOnvifSettings() const;
    void ApplyOnvif();
    void SendOnvifChange(const std::string& endpoint, const DeviceRecord& current, const DeviceRecord& proposed);
    void OnOnvifApplied(const std::string& endpoint, const onvif::OnvifResult& result);
    void PromptOnvifFailure(int textId, const std::string& endpoint, const onvif::OnvifResult& result);
    void CheckOnvifConfirmation(bool tick);
    void OnOnvifReadBack(unsigned serial, const onvif::OnvifResult& result, const onvif::NetworkSettings& settings);

    WindowServices m_services;
    vistrel::DialogUnits m_units;
    int m_nAboutLanguage;  // the About box keeps the language the window opened in

    std::vector<AdapterInfo> m_vecAdapter;
    std::vector<std::string> m_computerAddresses;  // of every adapter, for the conflict marks
    std::string m_boundIp;  // where discovery runs
    // The selected adapter while it has lost its address (or left): it stays
    // listed and selected, and discovery waits on its address. Else empty.
    std::string m_goneAdapter;
    bool m_bClosed = false;
    std::unique_ptr<AdapterMonitor> m_monitor;
    QTimer m_adapterRefresh;  // one re-read for a burst of changes
    std::unique_ptr<AdapterProbe> m_probe;
    CameraListModel m_model;
    CCameraTable m_table;
    DiscoveryBridge m_bridge;
    CUpdateThread m_updateThread;
    CFindH264Cam m_findCam;
    bool m_bDiscovering = false;
    // Cameras added in a burst are checked for conflicts once, shortly after.
    QTimer m_conflictCheck;
    // Each entry's conflicts as last found. Only a camera added or removed
    // changes them (a reply that refreshes its entry keeps its MAC and
    // address); until then a refresh puts them back on rows it rewrote.
    std::vector<std::vector<CameraConflict>> m_conflicts;
    bool m_bConflictsStale = false;

    std::unique_ptr<onvif::WsDiscovery> m_wsd;
    OnvifWorker m_onvifWorker;
    // Kept by endpoint while the program runs: the account asked once, and
    // the settings last read with the interface they belong to.
    std::map<std::string, OnvifAccount> m_onvifAccounts;
    struct OnvifRead {
        DeviceRecord record;
        std::string token;
    };
    std::map<std::string, OnvifRead> m_onvifRead;
    std::set<std::string> m_onvifReading;  // one read per camera at a time
    // A change the camera accepted, until it answers as asked or time is up:
    // found by WS-Discovery where it should be, and its settings read back.
    struct OnvifPending {
        std::string endpoint;
        DeviceRecord proposed;
        OnvifAccount account;
        int ticks = 0;
        bool reading = false;
        unsigned serial = 0;
    };
    unsigned m_onvifPendingSerial = 0;
    std::optional<OnvifPending> m_onvifPending;
    QTimer m_onvifConfirm;

    QGroupBox* m_groupComputer = nullptr;
    QGroupBox* m_groupCameras = nullptr;
    QGroupBox* m_groupInfo = nullptr;
    QLabel* m_labelAdapter = nullptr;
    QLabel* m_labelPanel[5] = {};
    QLineEdit* m_editPanel[5] = {};
    QComboBox* m_comboAdapter = nullptr;
    QComboBox* m_comboLanguage = nullptr;
    QTableView* m_listCamera = nullptr;
    QAction* m_actAssign = nullptr;
    QLabel* m_labelCount = nullptr;
    CXPButton* m_btnExport = nullptr;
    CXPButton* m_btnOneKeySet = nullptr;
    CXPButton* m_btnFind = nullptr;
    CXPButton* m_btnApply = nullptr;
    CXPButton* m_btnClose = nullptr;
    QToolButton* m_btnAbout = nullptr;
    QTabWidget* m_tab = nullptr;
    CDlgBasicInfo* m_pageGeneral = nullptr;
    CDlgOtherInfo* m_pageOthers = nullptr;
    CDlgSmartUpgd* m_pageSmart = nullptr;
};
