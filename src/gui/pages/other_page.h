// SPDX-License-Identifier: GPL-3.0-or-later
// The "Others" tab page: the selected camera's firmware version, MAC address
// and DDNS password, and the button that starts a manual upgrade.
#pragma once

#include <QWidget>

#include "gui/pages/camera_page.h"

class CXPButton;
class QLabel;
class QLineEdit;

// Laid out as its template (255 x 230 dialog units of the 8-point dialog
// font). Unlike the General page it keeps a copy of the selected camera,
// which the manual upgrade works on. Enter and Esc do nothing on it. The
// controls carry object names (versionEdit, macEdit, ddnsPasswordEdit,
// manualUpgradeButton) for tests and tools.
class CDlgOtherInfo : public QWidget, public ICameraPage {
    Q_OBJECT

public:
    explicit CDlgOtherInfo(QWidget* parent = nullptr);

    void LoadTexts() override;
    void SetCurrentDevice(const DeviceRecord* record) override;

    // The page's copy of the selected camera; all zeros when none is selected.
    const DeviceRecord& device() const { return m_device; }

    QSize sizeHint() const override;

signals:
    // "Manual Upgrade" was pressed; device() is the camera to upgrade.
    void manualUpgradeRequested();

private:
    void SetControlsEnabled(bool enabled);

    DeviceRecord m_device;
    QSize m_templateSize;

    QLabel* m_labels[3];
    QLineEdit* m_fields[3];
    CXPButton* m_upgrade;
    QLabel* m_unsupported;  // shown for another maker's camera
};
