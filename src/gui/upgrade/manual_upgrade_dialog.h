// SPDX-License-Identifier: GPL-3.0-or-later
// The manual upgrade dialog: uploads a web-UI or system firmware file chosen
// on the computer to one camera, shows the progress in one status line and
// the outcome in a message box, then closes itself.
#pragma once

#include <QDateTime>
#include <QDialog>

#include <atomic>
#include <functional>
#include <memory>

#include "cgi/upgrade_handle.h"
#include "gui/upgrade/upgrade_environment.h"
#include "support/delay_func.h"

class CXPButton;
class QLabel;
class QLineEdit;
class QRadioButton;

// The file chooser: the chosen *.bin file's full path, empty on cancel.
using FirmwareFileChooser = std::function<QString(QWidget* parent)>;

// Laid out as its template (316 x 96 dialog units). Run it with exec(): it
// ends with Accepted after the final message box, Rejected when the user
// leaves with Exit or the close box (a running upload is aborted and the
// engine's worker joined first). Enter and Esc do nothing. The tick runs on
// the timer thread and hands the status to the interface thread as a queued
// call; the message box is shown there. Controls carry object names:
// upgradeButton, exitButton, webUiRadio, systemRadio, pathEdit, openButton,
// statusLabel.
class CManualUpgd : public QDialog {
    Q_OBJECT

public:
    CManualUpgd(const DeviceRecord& device, const QString& account, const QString& password,
                CameraLookup findCameraByMac, QWidget* parent = nullptr, UpgradeEnvironment env = {},
                FirmwareFileChooser chooseFile = {});
    ~CManualUpgd() override;

    QSize sizeHint() const override;
    // The camera it upgrades (tests).
    const DeviceRecord& Device() const { return m_device; }
    // The engine's task parameters of the running or last job (tests).
    UpgradeTaskInfo TaskInfo() const { return m_taskInfo; }
    bool IsWorkerRunning() const { return !m_engine.IsWorkerDone(); }

public slots:
    void done(int result) override;

private:
    static int32_t UpgradeTick(void* user);
    void LoadTexts();
    void ChooseFile();
    void StartUpgrade();
    void OnTick(int status, int n, bool keepWatching);
    void Finish(const QString& message);
    void StopAll();
    void FollowCamera();

    CameraLookup m_findCameraByMac;
    std::shared_ptr<IPrompt> m_prompt;
    FirmwareFileChooser m_chooseFile;
    DeviceRecord m_device;
    QByteArray m_strAccount;
    QByteArray m_strPassword;
    int m_nFirmwareType = 0;  // 0 web UI, 1 system
    CameraConnInfo m_connInfo{};
    UpgradeTaskInfo m_taskInfo{};
    CUpgradeHandle m_engine;
    CDelayFunc m_timer;
    bool m_bTimerRunning = false;
    bool m_bClosing = false;

    QSize m_templateSize;
    CXPButton* m_upgrade;
    CXPButton* m_exit;
    QRadioButton* m_webUi;
    QRadioButton* m_system;
    QLineEdit* m_path;
    QLabel* m_fileLabel;
    CXPButton* m_open;
    QLabel* m_status;
};

// What the Others page's Manual Upgrade runs after the login dialog: the
// dialog, modal, on that camera with that account; returns exec()'s result.
int RunManualUpgrade(QWidget* parent, const DeviceRecord& device, const QString& account, const QString& password,
                     CameraLookup findCameraByMac, UpgradeEnvironment env = {}, FirmwareFileChooser chooseFile = {});
