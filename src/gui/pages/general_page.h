// SPDX-License-Identifier: GPL-3.0-or-later
// The "General" tab page: shows the selected camera's network settings and
// writes the edited port, network type and addresses back into a record.
#pragma once

#include <QString>
#include <QWidget>

#include <string>
#include <utility>
#include <vector>

#include "app/camera_conflicts.h"
#include "gui/pages/camera_page.h"
#include "gui/widgets/url_opener.h"

class CLimitEdit;
class CXPButton;
class QComboBox;
class QLabel;
class QLineEdit;

namespace vistrel {
class Ipv4Field;
class UpDownControl;
}  // namespace vistrel

// Laid out as its template (255 x 230 dialog units of the 8-point dialog
// font). It keeps no camera: the main window hands it the record to show, a
// copy to write into on Apply, and the addresses One Key Set computed. Enter
// and Esc do nothing on it. The controls carry object names (nameEdit,
// portEdit, portUpDown, networkCombo, ipEdit, maskEdit, gatewayEdit,
// dns1Edit, dns2Edit, uidEdit, webEdit, openButton, conflictLabel) for tests
// and tools.
class CDlgBasicInfo : public QWidget, public ICameraPage {
    Q_OBJECT

public:
    explicit CDlgBasicInfo(UrlOpener opener = DesktopUrlOpener(), QWidget* parent = nullptr);

    enum class SaveRefusal { None, PortOutOfRange };

    void LoadTexts() override;
    void SetCurrentDevice(const DeviceRecord* record) override;

    // Writes the name, port, network type and five addresses into the record,
    // leaving its other bytes as they are. Refused (false, record unchanged)
    // when the port is outside 1..65535: an empty field or 0, and values above
    // 65535 that would wrap in the 16-bit field, leave a camera whose web page
    // nobody can find. A name longer than its 80 bytes is cut between UTF-8
    // characters; a name the camera sent in bytes that are not UTF-8 is
    // written back exactly as received, since the field cannot be edited and
    // re-encoding what was shown would replace the camera's bytes. With no
    // network type chosen (the camera reported neither 0 nor 1) the record
    // keeps its own byDhcp.
    bool SaveToDevice(DeviceRecord& record, SaveRefusal* why = nullptr);

    // The five addresses in dotted decimal; nothing else on the page changes.
    void ShowNetConfig(const QString& ip, const QString& mask, const QString& gateway, const QString& dns1,
                       const QString& dns2);

    // The shown camera's conflicts on the network, said in a line above the
    // fields (which move down to make room); none hides the line.
    // SetCurrentDevice hides it too.
    void ShowConflicts(std::vector<CameraConflict> conflicts);

    QSize sizeHint() const override;

private:
    void UpdateAddressFields(int type);
    void StepPort(int delta);
    void OpenWebPage();
    void SetControlsEnabled(bool enabled);
    void LayOutConflictLine();

    UrlOpener m_opener;
    QSize m_templateSize;

    QLabel* m_labels[10];
    QLineEdit* m_name;
    CLimitEdit* m_port;
    vistrel::UpDownControl* m_portArrows;
    QComboBox* m_network;
    vistrel::Ipv4Field* m_addresses[5];
    QLineEdit* m_uid;
    QLineEdit* m_web;
    CXPButton* m_open;
    QLabel* m_conflict;

    std::vector<CameraConflict> m_conflicts;
    // Every other control at its template place, moved down while the
    // conflict line shows.
    std::vector<std::pair<QWidget*, QRect>> m_templatePlaces;
    int m_conflictGap = 0;  // pixels between the conflict line and the first row

    // What SetCurrentDevice put into the name field and the bytes it came from.
    QString m_strShownName;
    std::string m_nameBytes;
};
