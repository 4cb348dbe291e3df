// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's side of other makers' cameras: WS-Discovery next to our
// own search, the account asked once per camera, the settings read and
// changed through the device service off the interface thread, and a change
// reported only once the camera answers as asked.
#include <arpa/inet.h>

#include <QPushButton>

#include "app/onvif_change.h"
#include "app/onvif_rows.h"
#include "gui/app/vistrel_dlg.h"
#include "gui/pages/general_page.h"
#include "gui/pages/other_page.h"
#include "gui/upgrade/smart_upgrade_page.h"
#include "gui/widgets/xp_button.h"
#include "res/string_table.h"
#include "support/trace.h"

namespace {

// How long a changed camera has to answer as asked: as the command line's
// default wait (20 s), in ticks of the confirmation timer (2 s).
constexpr int kOnvifConfirmTicks = 10;

// The interface a change goes to: the first enabled one with an IPv4 address,
// the one the settings were shown from.
std::string InterfaceToken(const onvif::NetworkSettings& settings)
{
    for (const onvif::NetworkInterface& face : settings.interfaces) {
        if (face.enabled && !face.ip.empty())
            return face.token;
    }
    return settings.interfaces.empty() ? std::string() : settings.interfaces.front().token;
}

}  // namespace

void CVistrelDlg::StartOnvifDiscovery(const std::string& bindIp)
{
    StopOnvifDiscovery();
    onvif::WsDiscovery::Options options;
    if (inet_pton(AF_INET, bindIp.c_str(), &options.adapter) != 1)
        return;
    for (const AdapterInfo& adapter : m_vecAdapter) {
        if (adapter.strIP == bindIp)
            inet_pton(AF_INET, adapter.strMask.c_str(), &options.mask);
    }
    auto discovery = std::make_unique<onvif::WsDiscovery>();
    // The listener runs on WS-Discovery's thread: the bridge queues its reports.
    if (!discovery->Start(options, [this](onvif::WsdEvent event, const onvif::OnvifCamera& camera) {
            m_bridge.PostOnvifEvent(event, camera);
        })) {
        // Our own cameras are still found; the others are not listed.
        TraceMsg("WS-Discovery on %s could not start: %s", bindIp.c_str(), discovery->Error().c_str());
        return;
    }
    m_wsd = std::move(discovery);
}

void CVistrelDlg::StopOnvifDiscovery()
{
    if (m_wsd)
        m_wsd->Stop();
    m_wsd.reset();
    m_onvifPending.reset();
    m_onvifConfirm.stop();
}

void CVistrelDlg::OnOnvifEvent(onvif::WsdEvent event, const onvif::OnvifCamera& camera)
{
    const size_t listed = m_table.Devices().size();
    if (event == onvif::WsdEvent::Left) {
        m_table.RemoveOnvif(camera.endpoint);
    } else {
        m_table.AddOrUpdateOnvif(camera);
    }
    if (m_table.Devices().size() != listed) {
        m_bConflictsStale = true;
        if (!m_conflictCheck.isActive())
            m_conflictCheck.start();
    }
    CheckOnvifConfirmation(false);
}

std::string CVistrelDlg::SelectedOnvifEndpoint() const
{
    const int selected = m_table.Selected();
    if (selected < 0 || static_cast<size_t>(selected) >= m_table.Devices().size())
        return {};
    return std::string(OnvifEndpoint(m_table.Devices()[static_cast<size_t>(selected)]));
}

const DeviceRecord* CVistrelDlg::SelectedOnvifSettings() const
{
    const auto found = m_onvifRead.find(SelectedOnvifEndpoint());
    return found == m_onvifRead.end() ? nullptr : &found->second.record;
}

void CVistrelDlg::ShowOnvifCamera(const DeviceRecord& row)
{
    const std::string endpoint(OnvifEndpoint(row));
    const auto read = m_onvifRead.find(endpoint);
    // What discovery knows until the camera's own settings are read.
    m_pageGeneral->SetCurrentDevice(read != m_onvifRead.end() ? &read->second.record : &row);
    m_pageGeneral->ShowConflicts(m_model.Conflicts(m_table.Selected()));
    m_pageOthers->SetCurrentDevice(&row);
    m_pageSmart->SetCurrentDevice(&row);
    const bool known = read != m_onvifRead.end();
    m_btnOneKeySet->setEnabled(known);
    m_btnApply->setEnabled(known);
    // After the click is handled: the login dialog is modal.
    QMetaObject::invokeMethod(this, [this, endpoint] { ReadOnvifSettings(endpoint); }, Qt::QueuedConnection);
}

bool CVistrelDlg::OnvifAccountFor(const std::string& endpoint, OnvifAccount* account)
{
    const auto kept = m_onvifAccounts.find(endpoint);
    if (kept != m_onvifAccounts.end()) {
        *account = kept->second;
        return true;
    }
    Credentials login;
    if (!m_services.askLogin || !m_services.askLogin(this, login))
        return false;
    *account = {login.account.toStdString(), login.password.toStdString()};
    m_onvifAccounts[endpoint] = *account;
    return true;
}

void CVistrelDlg::ReadOnvifSettings(const std::string& endpoint)
{
    if (SelectedOnvifEndpoint() != endpoint || m_onvifReading.count(endpoint) != 0)
        return;  // another camera was selected meanwhile, or its read is under way
    OnvifAccount account;
    if (!OnvifAccountFor(endpoint, &account))
        return;
    const onvif::OnvifCamera* camera = m_table.FindOnvif(endpoint);
    if (camera == nullptr)
        return;  // it left while the login was open
    m_onvifReading.insert(endpoint);
    m_onvifWorker.ReadSettings(camera->xaddr, account,
                               [this, endpoint](const onvif::OnvifResult& result,
                                                const onvif::NetworkSettings& settings) {
                                   OnOnvifSettingsRead(endpoint, result, settings);
                               });
}

void CVistrelDlg::PromptOnvifFailure(int textId, const std::string& endpoint, const onvif::OnvifResult& result)
{
    if (!m_services.prompt)
        return;
    if (result.error == onvif::OnvifError::AccountRefused) {
        // Asked again next time, instead of a wrong password kept for the run.
        m_onvifAccounts.erase(endpoint);
        m_services.prompt->ShowPrompt(text(124 - TEXT_ID_BASE), PromptIcon::Warning);
        return;
    }
    m_services.prompt->ShowPrompt(std::string(text(textId)) + " " + result.message, PromptIcon::Warning);
}

void CVistrelDlg::OnOnvifSettingsRead(const std::string& endpoint, const onvif::OnvifResult& result,
                                      const onvif::NetworkSettings& settings)
{
    m_onvifReading.erase(endpoint);
    if (!result.Ok()) {
        PromptOnvifFailure(TEXT_ONVIF_READ_FAILED, endpoint, result);
        return;
    }
    const DeviceRecord* row = nullptr;
    for (const DeviceRecord& device : m_table.Devices()) {
        if (OnvifEndpoint(device) == endpoint)
            row = &device;
    }
    if (row == nullptr)
        return;  // it left meanwhile
    m_onvifRead[endpoint] = {WithOnvifSettings(*row, settings), InterfaceToken(settings)};
    if (SelectedOnvifEndpoint() != endpoint)
        return;
    m_pageGeneral->SetCurrentDevice(&m_onvifRead[endpoint].record);
    m_pageGeneral->ShowConflicts(m_model.Conflicts(m_table.Selected()));
    m_btnOneKeySet->setEnabled(true);
    m_btnApply->setEnabled(true);
}

void CVistrelDlg::ApplyOnvif()
{
    const std::string endpoint = SelectedOnvifEndpoint();
    const DeviceRecord* read = SelectedOnvifSettings();
    if (read == nullptr)
        return;
    const DeviceRecord current = *read;
    DeviceRecord proposed = current;
    if (!m_pageGeneral->SaveToDevice(proposed)) {
        Prompt(202, PromptIcon::Warning);  // the port is out of range
        return;
    }
    if (!ConfirmSettings(current, proposed))
        return;
    SendOnvifChange(endpoint, current, proposed);
}

void CVistrelDlg::SendOnvifChange(const std::string& endpoint, const DeviceRecord& current,
                                  const DeviceRecord& proposed)
{
    const auto read = m_onvifRead.find(endpoint);
    const onvif::OnvifCamera* camera = m_table.FindOnvif(endpoint);
    if (read == m_onvifRead.end() || camera == nullptr)
        return;
    OnvifChangePlan plan;
    if (!PlanOnvifChange(current, proposed, read->second.token, &plan)) {
        if (m_services.prompt)
            m_services.prompt->ShowPrompt(std::string(text(TEXT_MASK_NOT_CONTIGUOUS)) + " " +
                                              std::string(FieldText(proposed.szMask)),
                                          PromptIcon::Warning);
        return;
    }
    OnvifAccount account;
    if (!OnvifAccountFor(endpoint, &account))
        return;
    camera = m_table.FindOnvif(endpoint);  // the login dialog let events in
    if (camera == nullptr)
        return;
    OnvifPending pending;
    pending.endpoint = endpoint;
    pending.proposed = proposed;
    pending.account = account;
    m_onvifWorker.Apply(camera->xaddr, account, std::move(plan),
                        [this, pending](const onvif::OnvifResult& result, bool /*rebooted*/) {
                            if (result.Ok()) {
                                m_onvifPending = pending;
                                m_onvifPending->serial = ++m_onvifPendingSerial;
                            }
                            OnOnvifApplied(pending.endpoint, result);
                        });
}

void CVistrelDlg::OnOnvifApplied(const std::string& endpoint, const onvif::OnvifResult& result)
{
    if (!result.Ok()) {
        PromptOnvifFailure(TEXT_ONVIF_SET_FAILED, endpoint, result);
        return;
    }
    // What was read no longer holds; the next selection reads again.
    m_onvifRead.erase(endpoint);
    if (SelectedOnvifEndpoint() == endpoint) {
        m_btnOneKeySet->setEnabled(false);
        m_btnApply->setEnabled(false);
    }
    if (m_wsd)
        m_wsd->ProbeNow();
    m_onvifConfirm.start();
    CheckOnvifConfirmation(false);
}

void CVistrelDlg::CheckOnvifConfirmation(bool tick)
{
    if (!m_onvifPending)
        return;
    OnvifPending& pending = *m_onvifPending;
    if (tick && ++pending.ticks >= kOnvifConfirmTicks) {
        m_onvifPending.reset();
        m_onvifConfirm.stop();
        Prompt(TEXT_ID_BASE + TEXT_ONVIF_NOT_CONFIRMED, PromptIcon::Warning);
        return;
    }
    if (tick && m_wsd)
        m_wsd->ProbeNow();
    // Where WS-Discovery sees it now; the settings it answers with there decide.
    const onvif::OnvifCamera* camera = m_table.FindOnvif(pending.endpoint);
    if (camera == nullptr || pending.reading || !OnvifAnswersAt(pending.proposed, camera->ip))
        return;
    pending.reading = true;
    const unsigned serial = pending.serial;
    m_onvifWorker.ReadSettings(camera->xaddr, pending.account,
                               [this, serial](const onvif::OnvifResult& result,
                                              const onvif::NetworkSettings& settings) {
                                   OnOnvifReadBack(serial, result, settings);
                               });
}

void CVistrelDlg::OnOnvifReadBack(unsigned serial, const onvif::OnvifResult& result,
                                  const onvif::NetworkSettings& settings)
{
    if (!m_onvifPending || m_onvifPending->serial != serial)
        return;
    m_onvifPending->reading = false;
    // Still restarting, or not yet with the new settings: the next tick asks again.
    if (!result.Ok() || !OnvifChangeConfirmed(m_onvifPending->proposed, settings))
        return;
    const std::string endpoint = m_onvifPending->endpoint;
    m_onvifPending.reset();
    m_onvifConfirm.stop();
    Prompt(123);  // "Set success"
    for (const DeviceRecord& device : m_table.Devices()) {
        if (OnvifEndpoint(device) == endpoint) {
            m_onvifRead[endpoint] = {WithOnvifSettings(device, settings), InterfaceToken(settings)};
            break;
        }
    }
    if (SelectedOnvifEndpoint() == endpoint) {
        m_pageGeneral->SetCurrentDevice(&m_onvifRead[endpoint].record);
        m_btnOneKeySet->setEnabled(true);
        m_btnApply->setEnabled(true);
    }
}
