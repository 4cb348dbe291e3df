// SPDX-License-Identifier: GPL-3.0-or-later
// The "Smart Upgrade" tab page: has the selected camera fetch and install the
// latest system firmware the firmware-information server knows, and logs
// what happens once a second.
#pragma once

#include <QDateTime>
#include <QWidget>

#include <atomic>
#include <memory>

#include "cgi/upgrade_handle.h"
#include "gui/pages/camera_page.h"
#include "gui/upgrade/upgrade_environment.h"
#include "support/delay_func.h"

class CXPButton;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;

// Laid out as its template (255 x 230 dialog units). Threads: the engine's
// worker runs the job; the timer's tick reads the engine's status and hands
// it to the interface thread as a queued call, which writes the log, follows
// a DHCP camera to its new address and ends the watch. The confirmation on
// equal versions is announced by the worker and asked here, on the interface
// thread; the worker waits for the answer or a stop, never for this thread,
// so StopUpgrade (on destruction, too) returns within one wait step.
// Controls carry object names: introLabel, accountNoteLabel, accountEdit,
// passwordEdit, upgradeButton, logGroup, operationLog. Each log line keeps
// its status code as item data (Qt::UserRole).
class CDlgSmartUpgd : public QWidget, public ICameraPage {
    Q_OBJECT

public:
    explicit CDlgSmartUpgd(CameraLookup findCameraByMac, QWidget* parent = nullptr, UpgradeEnvironment env = {});
    ~CDlgSmartUpgd() override;

    void LoadTexts() override;
    void SetCurrentDevice(const DeviceRecord* record) override;
    QSize sizeHint() const override;

    // The "Upgrade Firmware" command.
    void StartUpgrade();
    // Stops the timer and the engine and joins both threads.
    void StopUpgrade();
    bool IsBusy() const { return m_bBusy; }
    // The engine's connection parameters as they are now (tests).
    CameraConnInfo EngineConnInfo() { return m_engine.GetConnInfo(); }

signals:
    // The watch of an upgrade ended (after its last log line).
    void upgradeEnded(int status);

private:
    static int32_t UpgradeTick(void* user);
    static void ConfirmUpgrade(void* user);
    void OnTick(unsigned serial, int status, int n, const QDateTime& stamp, bool keepWatching);
    void AskConfirmation(unsigned serial);
    void OnHandleCloseSmartUpgd(int status);
    void AddLogLine(int status, const QString& line);
    void FollowCamera();

    CameraLookup m_findCameraByMac;
    std::shared_ptr<IPrompt> m_prompt;
    DeviceRecord m_device;
    uint8_t m_jobMac[6] = {};
    CameraConnInfo m_connInfo{};
    UpgradeTaskInfo m_taskInfo{};
    CUpgradeHandle m_engine;
    CDelayFunc m_timer;
    bool m_bTimerRunning = false;
    bool m_bBusy = false;
    // Counts the jobs, so that a late call of an earlier one is ignored.
    std::atomic<unsigned> m_nJob{0};

    QSize m_templateSize;
    QLabel* m_intro;
    QLabel* m_accountNote;
    QGroupBox* m_accountGroup;
    QLabel* m_accountLabel;
    QLineEdit* m_account;
    QLabel* m_passwordLabel;
    QLineEdit* m_password;
    CXPButton* m_upgrade;
    QGroupBox* m_logGroup;
    QListWidget* m_log;
};
