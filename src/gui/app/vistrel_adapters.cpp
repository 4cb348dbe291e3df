// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's Network Adapter box and panel: the adapter it starts on,
// the user's choice, and the system's adapters as they change.
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

#include <algorithm>

#include "gui/app/adapter_choice.h"
#include "gui/app/vistrel_dlg.h"

namespace {

// Long enough for the cameras' answers to the first search round.
constexpr int kProbeDurationMs = 1500;
// Adding an adapter comes as several changes (the link, up, the address).
constexpr int kRefreshDelayMs = 150;

}  // namespace

void CVistrelDlg::FillAdapters()
{
    m_vecAdapter = m_services.readAdapters ? m_services.readAdapters() : std::vector<AdapterInfo>();
    ShowAdapters(m_vecAdapter.empty() ? std::string() : AdapterKey(m_vecAdapter.front()));
}

void CVistrelDlg::ShowAdapters(const std::string& selectedKey)
{
    const QSignalBlocker quiet(m_comboAdapter);
    m_comboAdapter->clear();
    m_computerAddresses.clear();
    int selected = -1;
    for (size_t i = 0; i < m_vecAdapter.size(); ++i) {
        m_comboAdapter->addItem(QString::fromStdString(m_vecAdapter[i].strDesc), static_cast<int>(i));
        const bool isSelected = AdapterKey(m_vecAdapter[i]) == selectedKey;
        if (isSelected && selected < 0)
            selected = static_cast<int>(i);
        // A selected adapter kept while its address is away no longer has it.
        if (!m_vecAdapter[i].strIP.empty() && !(isSelected && !m_goneAdapter.empty()))
            m_computerAddresses.push_back(m_vecAdapter[i].strIP);
    }
    if (selected >= 0)
        SelectAdapter(selected);
}

void CVistrelDlg::SelectAdapter(int index)
{
    const int position = m_comboAdapter->findData(index);
    if (position >= 0)
        m_comboAdapter->setCurrentIndex(position);
    FillAdapterPanel(index);
}

void CVistrelDlg::FillAdapterPanel(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_vecAdapter.size())
        return;
    const AdapterInfo& adapter = m_vecAdapter[static_cast<size_t>(index)];
    const std::string* values[5] = {&adapter.strIP, &adapter.strMask, &adapter.strGateway, &adapter.strDns1,
                                    &adapter.strDns2};
    for (int i = 0; i < 5; ++i)
        m_editPanel[i]->setText(QString::fromStdString(*values[i]));
}

const AdapterInfo* CVistrelDlg::SelectedAdapter() const
{
    const int index = m_comboAdapter->currentData().isValid() ? m_comboAdapter->currentData().toInt() : -1;
    if (index < 0 || static_cast<size_t>(index) >= m_vecAdapter.size())
        return nullptr;
    return &m_vecAdapter[static_cast<size_t>(index)];
}

void CVistrelDlg::StartFirstDiscovery()
{
    if (m_vecAdapter.empty()) {
        PromptLater(118);
        return;
    }
    if (m_services.followAdapters) {
        const std::string remembered = RememberedAdapter();
        const auto at = std::find_if(m_vecAdapter.begin(), m_vecAdapter.end(),
                                     [&remembered](const AdapterInfo& a) { return AdapterKey(a) == remembered; });
        if (at == m_vecAdapter.end() && m_vecAdapter.size() > 1) {
            // The window shows at once; discovery starts where the short
            // search hears cameras.
            m_probe = std::make_unique<AdapterProbe>();
            connect(m_probe.get(), &AdapterProbe::finished, this, &CVistrelDlg::OnProbeFinished,
                    Qt::QueuedConnection);
            if (m_probe->Start(m_vecAdapter, kProbeDurationMs))
                return;
            m_probe.reset();
        }
        const int start = at != m_vecAdapter.end() ? static_cast<int>(at - m_vecAdapter.begin()) : 0;
        SelectAdapter(start);
        StartDiscovery(m_vecAdapter[static_cast<size_t>(start)].strIP);
        return;
    }
    StartDiscovery(m_vecAdapter.front().strIP);
}

void CVistrelDlg::OnProbeFinished()
{
    if (!m_probe)
        return;  // the user chose meanwhile
    const std::map<std::string, int> heard = m_probe->CamerasHeard();
    m_probe.reset();
    if (m_bClosed)
        return;
    const int chosen = ChooseStartAdapter(m_vecAdapter, RememberedAdapter(), heard);
    if (chosen < 0)
        return;
    SelectAdapter(chosen);
    StartDiscovery(m_vecAdapter[static_cast<size_t>(chosen)].strIP);
}

void CVistrelDlg::FollowAdapters()
{
    if (!m_services.followAdapters)
        return;
    m_adapterRefresh.setSingleShot(true);
    m_adapterRefresh.setInterval(kRefreshDelayMs);
    connect(&m_adapterRefresh, &QTimer::timeout, this, &CVistrelDlg::RefreshAdapters);
    m_monitor = std::make_unique<AdapterMonitor>();
    // The monitor calls on its own thread; the window reads the adapters on its own.
    m_monitor->Start([this](const AdapterEvent&) {
        QMetaObject::invokeMethod(this, [this] { m_adapterRefresh.start(); }, Qt::QueuedConnection);
    });
}

void CVistrelDlg::RefreshAdapters()
{
    if (m_bClosed)
        return;
    std::vector<AdapterInfo> fresh = m_services.readAdapters ? m_services.readAdapters() : std::vector<AdapterInfo>();
    const AdapterInfo* selected = SelectedAdapter();
    const std::string key = selected != nullptr ? AdapterKey(*selected) : std::string();
    const bool wasGone = !m_goneAdapter.empty();
    m_goneAdapter.clear();
    if (selected != nullptr) {
        const auto same = [&key](const AdapterInfo& a) { return AdapterKey(a) == key; };
        if (std::none_of(fresh.begin(), fresh.end(), same)) {
            // Its address went away (a cable pulled, a switch restarting):
            // it stays where it was, and discovery waits for its address.
            const size_t at = std::min(static_cast<size_t>(selected - m_vecAdapter.data()), fresh.size());
            fresh.insert(fresh.begin() + static_cast<std::ptrdiff_t>(at), *selected);
            m_goneAdapter = key;
        }
    }
    m_vecAdapter = std::move(fresh);
    ShowAdapters(key);
    m_bConflictsStale = true;
    if (!m_conflictCheck.isActive())
        m_conflictCheck.start();
    if (m_probe)
        return;  // the start choice is still to come
    if (key.empty()) {
        // Nothing was selected (no adapter at start): the first that comes.
        if (!m_vecAdapter.empty()) {
            SelectAdapter(0);
            SwitchDiscovery(m_vecAdapter.front().strIP);
        }
        return;
    }
    if (!m_goneAdapter.empty())
        return;
    const AdapterInfo* now = SelectedAdapter();
    if (now == nullptr)
        return;
    if (now->strIP != m_boundIp)
        SwitchDiscovery(now->strIP);  // back with another address
    else if (wasGone)
        StartOnvifDiscovery(now->strIP);  // its sockets were on the vanished address
}

void CVistrelDlg::SwitchDiscovery(const std::string& bindIp)
{
    StopDiscovery();
    // Replies of the old network may still be on their way to this thread.
    m_bridge.DropEarlierReports();
    m_table.ResetTable();
    m_conflictCheck.stop();
    m_conflicts.clear();
    m_bConflictsStale = false;
    StartDiscovery(bindIp);
}

void CVistrelDlg::OnAdapterChanged(int position)
{
    const int index = m_comboAdapter->itemData(position).isValid() ? m_comboAdapter->itemData(position).toInt() : -1;
    if (index < 0 || static_cast<size_t>(index) >= m_vecAdapter.size())
        return;
    // The user's choice wins over the start search, now and at the next start.
    m_probe.reset();
    const AdapterInfo& chosen = m_vecAdapter[static_cast<size_t>(index)];
    if (m_services.followAdapters)
        RememberAdapter(AdapterKey(chosen));
    if (!m_goneAdapter.empty() && AdapterKey(chosen) == m_goneAdapter)
        return;  // chosen again while away: discovery already waits for its address
    m_goneAdapter.clear();
    FillAdapterPanel(index);
    SwitchDiscovery(chosen.strIP);
}
