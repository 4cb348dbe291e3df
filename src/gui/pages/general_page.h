// Stand-in for the General page until the real one lands: the fields the
// main window's commands read and write.
#pragma once

#include <QLineEdit>
#include <QWidget>

#include "gui/pages/camera_page.h"
#include "gui/widgets/url_opener.h"

class CDlgBasicInfo : public QWidget, public ICameraPage {
    Q_OBJECT

public:
    enum class SaveRefusal { None, PortOutOfRange };

    explicit CDlgBasicInfo(UrlOpener opener = DesktopUrlOpener(), QWidget* parent = nullptr);

    void LoadTexts() override;
    void SetCurrentDevice(const DeviceRecord* record) override;
    bool SaveToDevice(DeviceRecord& record, SaveRefusal* why = nullptr);
    void ShowNetConfig(const QString& ip, const QString& mask, const QString& gateway, const QString& dns1,
                       const QString& dns2);

private:
    QLineEdit* m_edits[7];  // name, port, address, mask, gateway, DNS 1, DNS 2
};
