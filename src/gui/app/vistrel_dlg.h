// SPDX-License-Identifier: GPL-3.0-or-later
// The program's main window: the computer's adapters, the cameras found on
// the LAN, the camera pages and the commands. It owns discovery and the camera
// table; discovery's threads reach it only through the bridge.
#pragma once

#include <QDialog>

#include <memory>
#include <optional>
#include <vector>

#include "app/camera_table.h"
#include "discovery/find_h264_cam.h"
#include "discovery/update_thread.h"
#include "gui/app/camera_list_model.h"
#include "gui/app/window_services.h"
#include "gui/discovery_bridge.h"
#include "gui/widgets/dialog_units.h"
#include "netcard/adapter_info.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTableView;
class QToolButton;
class CXPButton;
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
    // Others page: the login dialog, then the manual upgrade of its camera.
    void OnManualUpgrade();

    // For tests and the screenshots.
    CCameraTable& Table() { return m_table; }
    QTableView* CameraList() const { return m_listCamera; }
    CDlgBasicInfo* GeneralPage() const { return m_pageGeneral; }
    QTabWidget* Tabs() const { return m_tab; }
    CDlgOtherInfo* OthersPage() const { return m_pageOthers; }
    CDlgSmartUpgd* SmartUpgradePage() const { return m_pageSmart; }

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The listed camera with that MAC address, for the upgrade windows.
    std::optional<DeviceRecord> FindDeviceByMac(const uint8_t mac[6]) const;
    // ICameraTableOwner
    void ShowDevice(const DeviceRecord* record) override;
    void UpdateCountLabel(int count) override;
    // IDiscoveryEvents
    void OnSearchReply(const DeviceRecord& record) override;
    void OnRefreshList() override;
    void OnWorkerFailure(int code) override;
    void OnSetResult(int32_t result) override;

    void CreateControls();
    void FillAdapters();
    void StartFirstDiscovery();
    void FillAdapterPanel(int index);
    void OnAdapterChanged(int position);
    void OnLanguageChanged(int position);
    void Prompt(int textId, PromptIcon icon = PromptIcon::Information);
    // Shows a text once the current event is handled, so discovery's reports
    // never wait behind a message box.
    void PromptLater(int textId);
    const AdapterInfo* SelectedAdapter() const;
    bool SendSet(DeviceRecord& record, const Credentials& login, const SetTarget& target = {});
    // Warns about new settings that would lose the camera (an address in
    // use, a gateway it cannot reach, a broken mask); true to go on.
    bool ConfirmSettings(const DeviceRecord& current, const DeviceRecord& proposed);

    WindowServices m_services;
    vistrel::DialogUnits m_units;
    int m_nAboutLanguage;  // the About box keeps the language the window opened in

    std::vector<AdapterInfo> m_vecAdapter;
    CameraListModel m_model;
    CCameraTable m_table;
    DiscoveryBridge m_bridge;
    CUpdateThread m_updateThread;
    CFindH264Cam m_findCam;
    bool m_bDiscovering = false;

    QGroupBox* m_groupComputer = nullptr;
    QGroupBox* m_groupCameras = nullptr;
    QGroupBox* m_groupInfo = nullptr;
    QLabel* m_labelAdapter = nullptr;
    QLabel* m_labelPanel[5] = {};
    QLineEdit* m_editPanel[5] = {};
    QComboBox* m_comboAdapter = nullptr;
    QComboBox* m_comboLanguage = nullptr;
    QTableView* m_listCamera = nullptr;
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
