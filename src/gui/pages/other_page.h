// Stand-in for the Others page until the real one lands.
#pragma once

#include <QWidget>

#include "gui/pages/camera_page.h"

class CDlgOtherInfo : public QWidget, public ICameraPage {
    Q_OBJECT

public:
    explicit CDlgOtherInfo(QWidget* parent = nullptr) : QWidget(parent) {}
    void LoadTexts() override {}
    void SetCurrentDevice(const DeviceRecord* record) override { setEnabled(record != nullptr); }

signals:
    void manualUpgradeRequested();
};
