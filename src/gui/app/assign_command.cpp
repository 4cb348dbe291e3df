// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's "Assign Addresses" command: the list's context menu and
// its shortcut, enabled while cameras are selected.
#include <QAction>
#include <QItemSelectionModel>
#include <QTableView>

#include <algorithm>

#include "app/onvif_rows.h"
#include "gui/app/vistrel_dlg.h"
#include "gui/assign/assign_dialog.h"

namespace {

// "No network card information"
constexpr int TEXT_NO_ADAPTER = 118;

}  // namespace

void CVistrelDlg::CreateAssignCommand()
{
    m_actAssign = new QAction(this);
    m_actAssign->setObjectName(QStringLiteral("assignAction"));
    // Ctrl+Shift+A: the window's other keys are the buttons' mnemonics and
    // the list's own Ctrl+A.
    m_actAssign->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
    m_actAssign->setShortcutContext(Qt::WindowShortcut);
    m_actAssign->setEnabled(false);
    m_listCamera->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_listCamera->addAction(m_actAssign);
    const auto follow = [this] { m_actAssign->setEnabled(!AssignableSelection().empty()); };
    connect(m_listCamera->selectionModel(), &QItemSelectionModel::selectionChanged, this, follow);
    connect(&m_model, &QAbstractItemModel::modelReset, this, follow);
    connect(&m_model, &QAbstractItemModel::rowsRemoved, this, follow);
    connect(m_actAssign, &QAction::triggered, this, &CVistrelDlg::OnAssignAddresses);
}

// The selected cameras in list order. ONVIF rows are left out: the range is
// sent with our own set request, which only our cameras understand; their
// addresses still count as used, as every listed device's.
std::vector<DeviceRecord> CVistrelDlg::AssignableSelection() const
{
    QModelIndexList selected = m_listCamera->selectionModel()->selectedRows();
    const std::vector<DeviceRecord>& devices = m_table.Devices();
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<DeviceRecord> chosen;
    for (const QModelIndex& index : selected) {
        if (index.row() >= 0 && static_cast<size_t>(index.row()) < devices.size() &&
            !IsOnvifRecord(devices[static_cast<size_t>(index.row())]))
            chosen.push_back(devices[static_cast<size_t>(index.row())]);
    }
    return chosen;
}

std::unique_ptr<CDlgAssign> CVistrelDlg::MakeAssignDialog()
{
    const std::vector<DeviceRecord>& devices = m_table.Devices();
    AssignSite site;
    site.chosen = AssignableSelection();
    if (site.chosen.empty())
        return nullptr;
    const AdapterInfo* adapter = SelectedAdapter();
    if (!adapter || adapter->strIP.empty()) {
        Prompt(TEXT_NO_ADAPTER, PromptIcon::Warning);
        return nullptr;
    }
    site.listed = devices;
    site.computerAddresses = m_computerAddresses;
    site.adapter = *adapter;
    return std::make_unique<CDlgAssign>(std::move(site), m_services.prompt, m_services.askLogin, this);
}

void CVistrelDlg::OnAssignAddresses()
{
    std::unique_ptr<CDlgAssign> dialog = MakeAssignDialog();
    if (dialog)
        dialog->exec();
}
