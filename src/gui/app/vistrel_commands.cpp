// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's commands: Find, Apply, One Key Set, Export, the web page
// and About. The rules they follow live in the core (app/one_key_set.h,
// app/export_list.h); here they meet the user and the worker.
#include <QTableView>

#include <memory>

#include "app/export_list.h"
#include "app/one_key_set.h"
#include "app/onvif_rows.h"
#include "app/setting_checks.h"
#include "discovery/discovery_messages.h"
#include "gui/app/about_dlg.h"
#include "gui/app/ui_text.h"
#include "gui/app/vistrel_dlg.h"
#include "gui/pages/general_page.h"
#include "gui/pages/other_page.h"
#include "gui/upgrade/manual_upgrade_dialog.h"
#include "support/text_number.h"

namespace {

// New catalogue texts of the commands' refusals.
constexpr int TEXT_ABOUT_LINE = 198;
// Catalogue ids; Prompt subtracts TEXT_ID_BASE from them before looking the text up.
constexpr int TEXT_COMPUTER_ADDRESS_UNUSABLE = 200;
constexpr int TEXT_CAMERA_ADDRESS_UNUSABLE = 201;
constexpr int TEXT_PORT_OUT_OF_RANGE = 202;
constexpr int TEXT_LOGIN_TOO_LONG = 203;

}  // namespace

// Does nothing while the table is busy. Otherwise the update thread is told to search at once, and
// m_wsd, when there is one, probes at once too.
void CVistrelDlg::OnFind()
{
    if (m_table.Busy())
        return;
    m_updateThread.PostThreadMessage(WM_SEARCH_NOW);
    if (m_wsd)
        m_wsd->ProbeNow();
}

// Writes the login into the caller's record, so the record is changed even when posting fails. A
// login that does not fit its field warns and sends nothing. Otherwise a heap copy of the record
// goes to the update thread with the target, and the result is whether the post succeeded.
bool CVistrelDlg::SendSet(DeviceRecord& record, const Credentials& login, const SetTarget& target)
{
    if (!PutField(record.szAccount, login.account.toStdString()) ||
        !PutField(record.szPassword, login.password.toStdString())) {
        Prompt(TEXT_LOGIN_TOO_LONG, PromptIcon::Warning);
        return false;
    }
    return m_updateThread.PostThreadMessage(WM_SEND_SET, std::make_unique<DeviceRecord>(record), target);
}

// Every adapter's address counts as the computer's, not just the selected one's. No findings
// confirm at once; with findings the user decides, and with no prompt service the change is
// refused.
bool CVistrelDlg::ConfirmSettings(const DeviceRecord& current, const DeviceRecord& proposed)
{
    std::vector<std::string> computer;
    for (const AdapterInfo& adapter : m_vecAdapter)
        computer.push_back(adapter.strIP);
    const AdapterInfo* adapter = SelectedAdapter();
    const std::vector<SettingFinding> findings =
        CheckCameraSettings(current, proposed, m_table.Devices(), computer, adapter ? adapter->strIP : std::string());
    if (findings.empty())
        return true;
    return m_services.prompt && m_services.prompt->AskConfirm(SettingWarningMessage(findings));
}

// ONVIF rows go their own way. For the others the General page's values go onto a trial copy
// first, so a bad port is refused before any dialog, then the change is checked and a login asked.
// After the login the record is read again and the page's values are saved once more onto that
// newer copy before it is sent.
void CVistrelDlg::OnApply()
{
    const int selected = m_table.Selected();
    if (selected < 0 || static_cast<size_t>(selected) >= m_table.Devices().size())
        return;
    if (IsOnvifRecord(m_table.Devices()[static_cast<size_t>(selected)])) {
        ApplyOnvif();
        return;
    }
    // A port the camera cannot serve on is refused before the login is asked.
    DeviceRecord trial = m_table.Devices()[static_cast<size_t>(selected)];
    // SaveToDevice fills in the reason, but every refusal here shows the port text.
    CDlgBasicInfo::SaveRefusal why = CDlgBasicInfo::SaveRefusal::None;
    if (!m_pageGeneral->SaveToDevice(trial, &why)) {
        Prompt(TEXT_PORT_OUT_OF_RANGE, PromptIcon::Warning);
        return;
    }
    if (!ConfirmSettings(m_table.Devices()[static_cast<size_t>(selected)], trial))
        return;
    Credentials login;
    if (!m_services.askLogin || !m_services.askLogin(this, login))
        return;
    // The camera's latest reply, which may have come while the login was open.
    const int now = m_table.Selected();
    if (now < 0 || static_cast<size_t>(now) >= m_table.Devices().size())
        return;
    DeviceRecord record = m_table.Devices()[static_cast<size_t>(now)];
    // The camera answers from the address it has now, not a new one.
    const SetTarget target{std::string(FieldText(record.szIP)), false};
    // The user's edits go onto the newest reply, so fields the camera reported meanwhile are sent
    // as it reported them.
    if (!m_pageGeneral->SaveToDevice(record, &why)) {
        Prompt(TEXT_PORT_OUT_OF_RANGE, PromptIcon::Warning);
        return;
    }
    SendSet(record, login, target);
}

// Proposes a free address on the selected adapter's subnet for the selected camera, asks twice,
// shows the proposal on the General page, then sends it. ONVIF cameras use the settings read from
// them, and nothing happens until those settings exist.
void CVistrelDlg::OnOneKeySet()
{
    const int selected = m_table.Selected();
    if (selected < 0 || static_cast<size_t>(selected) >= m_table.Devices().size())
        return;
    DeviceRecord record = m_table.Devices()[static_cast<size_t>(selected)];
    // An ONVIF camera's settings are those read from it.
    const std::string onvifEndpoint(OnvifEndpoint(record));
    if (!onvifEndpoint.empty()) {
        const DeviceRecord* read = SelectedOnvifSettings();
        if (read == nullptr)
            return;
        record = *read;
    }
    // A camera on DHCP gets warning 151 and nothing more.
    if (record.byDhcp == 1) {
        Prompt(151, PromptIcon::Warning);
        return;
    }
    const AdapterInfo noAdapter;
    const AdapterInfo* adapter = SelectedAdapter();
    // With no adapter selected an empty AdapterInfo is checked in its place.
    switch (CheckOneKeySet(adapter ? *adapter : noAdapter, record)) {
    case OneKeySetRefusal::ComputerAddress:
        Prompt(TEXT_COMPUTER_ADDRESS_UNUSABLE, PromptIcon::Warning);
        return;
    case OneKeySetRefusal::CameraAddress:
        Prompt(TEXT_CAMERA_ADDRESS_UNUSABLE, PromptIcon::Warning);
        return;
    case OneKeySetRefusal::None:
        break;
    }
    std::vector<std::string> computer;
    for (const AdapterInfo& a : m_vecAdapter)
        computer.push_back(a.strIP);
    const OneKeySetProposal proposal = ProposeOneKeySet(*adapter, record, m_table.Devices(), computer);
    // No rule could give an address; the text id is built by adding TEXT_ID_BASE because Prompt
    // subtracts it.
    if (proposal.rule == OneKeySetRule::None) {
        Prompt(TEXT_ID_BASE + TEXT_SUBNET_FULL, PromptIcon::Warning);
        return;
    }
    const NetConfig& config = proposal.config;
    DeviceRecord trial = record;
    // The trial copy with an empty login is used only for the settings check. When the proposal
    // cannot be put on it, the check is skipped.
    if (ApplyOneKeySet(trial, config, {}, {}) && !ConfirmSettings(record, trial))
        return;
    if (!m_services.prompt || !m_services.prompt->AskConfirm(text(152 - TEXT_ID_BASE)))
        return;
    m_pageGeneral->ShowNetConfig(QString::fromStdString(config.ip), QString::fromStdString(config.mask),
                                 QString::fromStdString(config.gateway), QString::fromStdString(config.dns1),
                                 QString::fromStdString(config.dns2));
    // ONVIF changes need no login dialog here; SendOnvifChange gets both the read settings and the
    // changed copy.
    if (!onvifEndpoint.empty()) {
        SendOnvifChange(onvifEndpoint, record, trial);
        return;
    }
    Credentials login;
    if (!m_services.askLogin || !m_services.askLogin(this, login))
        return;
    // The camera answers from the address it has now, not the proposed one.
    const SetTarget target{std::string(FieldText(record.szIP)), false};
    // Puts the proposal and the login on the real record; failure means the login did not fit.
    if (!ApplyOneKeySet(record, config, login.account.toStdString(), login.password.toStdString())) {
        Prompt(TEXT_LOGIN_TOO_LONG, PromptIcon::Warning);
        return;
    }
    // Posted directly, not through SendSet, since the login is already in the record.
    m_updateThread.PostThreadMessage(WM_SEND_SET, std::make_unique<DeviceRecord>(record), target);
}

// An empty path, from a cancelled dialog or a missing service, ends the command. The file is
// written from the device list inside ReadExclusively.
void CVistrelDlg::OnExport()
{
    const QString path = m_services.askExportPath ? m_services.askExportPath(this) : QString();
    if (path.isEmpty())
        return;
    // An unwritable file shows nothing, as the command always has.
    m_table.ReadExclusively(
        [&](const std::vector<DeviceRecord>& devices) { WriteExportFile(path.toStdString(), devices); });
}

void CVistrelDlg::OnOpenWebPage()
{
    const int row = m_model.FirstSelectedRow();
    if (row < 0)
        return;
    const std::string address(vistrel::Trimmed(m_model.CellText(row, 2)));
    const std::string port(vistrel::Trimmed(m_model.CellText(row, 3)));
    std::string url = "http://" + address;
    if (vistrel::LeadingInt(port) != 80)
        url += ":" + port;
    if (m_services.openUrl)
        m_services.openUrl(QUrl(QString::fromStdString(url)));
}

void CVistrelDlg::OnAbout()
{
    CAboutDlg about(m_nAboutLanguage, TEXT_ABOUT_LINE, this);
    about.exec();
}

// Uses the Others page's camera as pressed, asks for a login, then looks that camera up again by
// CameraKey. A camera no longer listed gives a warning that names its MAC and address.
void CVistrelDlg::OnManualUpgrade()
{
    if (m_table.Selected() < 0)
        return;
    // The camera selected when the button was pressed: a click or a refresh
    // while the login dialog is open must not change the camera upgraded.
    const DeviceRecord pressed = m_pageOthers->device();
    Credentials login;
    if (!m_services.askLogin || !m_services.askLogin(this, login))
        return;
    // Its latest reply; none when it left the list meanwhile.
    const DeviceRecord* camera = nullptr;
    for (const DeviceRecord& device : m_table.Devices()) {
        if (CameraKey(device) == CameraKey(pressed)) {
            camera = &device;
            break;
        }
    }
    if (camera == nullptr) {
        if (m_services.prompt)
            m_services.prompt->ShowPrompt(std::string(text(TEXT_CAMERA_LEFT_LIST)) + " " + MacText(pressed) + " " +
                                              std::string(FieldText(pressed.szIP)),
                                          PromptIcon::Warning);
        return;
    }
    // A copy, because camera points into the table's list, which replies may change while the
    // upgrade runs.
    const DeviceRecord device = *camera;
    RunManualUpgrade(this, device, login.account, login.password,
                     [this](const uint8_t mac[6]) { return FindDeviceByMac(mac); }, m_services.upgrade);
}
