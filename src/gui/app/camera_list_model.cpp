// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/camera_list_model.h"

#include <QApplication>
#include <QStyle>
#include <QTextDocument>

#include <algorithm>

#include "gui/pages/conflict_text.h"

namespace {
constexpr int kColumns = 4;
// New rows appear this long after their camera's first reply at the latest.
constexpr int kAnnounceDelayMs = 40;

// Checks a cell against a row count the caller chooses: all rows for edits, or only announced rows
// for what the view reads.
bool Inside(int row, int column, size_t rows)
{
    return row >= 0 && static_cast<size_t>(row) < rows && column >= 0 && column < kColumns;
}
}  // namespace

CameraListModel::CameraListModel(QObject* parent) : QAbstractTableModel(parent)
{
    // Single-shot and not restarted while it runs, so the first append of a burst fixes when all
    // of it is shown, at most 40 ms later.
    m_announce.setSingleShot(true);
    m_announce.setInterval(kAnnounceDelayMs);
    connect(&m_announce, &QTimer::timeout, this, &CameraListModel::AnnounceAppendedRows);
}

void CameraListModel::SetColumnTitles(const QStringList& titles)
{
    m_titles = titles;
    emit headerDataChanged(Qt::Horizontal, 0, kColumns - 1);
}

int CameraListModel::rowCount(const QModelIndex& parent) const
{
    // Rows appended but not yet announced stay hidden from the view until AnnounceAppendedRows.
    return parent.isValid() ? 0 : AnnouncedRows();
}

int CameraListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant CameraListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !Inside(index.row(), index.column(), static_cast<size_t>(AnnouncedRows())))
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return QString::fromStdString(m_rows[static_cast<size_t>(index.row())].cells[index.column()]);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    const std::vector<CameraConflict>& conflicts = m_rows[static_cast<size_t>(index.row())].conflicts;
    // The roles below all serve conflicts, so a row without any answers them with nothing.
    if (conflicts.empty())
        return {};
    // The other parties' texts come from the network: never read as markup.
    if (role == Qt::ToolTipRole)
        return Qt::convertFromPlainText(vistrel::ConflictLines(conflicts), Qt::WhiteSpaceNormal);
    if (role == Qt::AccessibleDescriptionRole)
        return vistrel::ConflictLines(conflicts);
    if (role == Qt::DecorationRole && index.column() == 0) {
        // Fetched on first use, so the style is asked only once a conflict row is drawn.
        if (m_warningIcon.isNull())
            m_warningIcon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        return m_warningIcon;
    }
    return {};
}

QVariant CameraListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Sections beyond the titles given show no text.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_titles.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return m_titles[section];
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

void CameraListModel::InsertRow(int row, const std::string& column0, intptr_t itemData)
{
    // Out-of-range positions are clamped: -1 inserts at the top, and a position past the end
    // appends.
    row = std::clamp(row, 0, static_cast<int>(m_rows.size()));
    Row added;
    added.cells[0] = column0;
    added.itemData = itemData;
    // An append is only counted here and is announced later with its burst.
    if (row == static_cast<int>(m_rows.size())) {
        m_rows.push_back(std::move(added));
        ++m_nUnannounced;
        if (!m_announce.isActive())
            m_announce.start();
        return;
    }
    // Pending appends are announced first so the view's row count matches the model's; with 5 rows
    // of which 2 are pending, an insert at 4 would otherwise fall among rows the view has never
    // seen.
    AnnounceAppendedRows();
    beginInsertRows(QModelIndex(), row, row);
    m_rows.insert(m_rows.begin() + row, std::move(added));
    endInsertRows();
}

void CameraListModel::SetCellText(int row, int column, const std::string& text)
{
    if (!Inside(row, column, m_rows.size()))
        return;
    std::string& cell = m_rows[static_cast<size_t>(row)].cells[column];
    // Unchanged text sends no signal, so repeated replies with the same values cost the view
    // nothing.
    if (cell == text)
        return;
    cell = text;
    // A pending row's text is shown when the row is announced, so no change is signalled for it.
    if (row >= AnnouncedRows())
        return;
    const QModelIndex changed = index(row, column);
    emit dataChanged(changed, changed, {Qt::DisplayRole});
}

std::string CameraListModel::CellText(int row, int column)
{
    return Inside(row, column, m_rows.size()) ? m_rows[static_cast<size_t>(row)].cells[column] : std::string();
}

void CameraListModel::DeleteRow(int row)
{
    if (row < 0 || static_cast<size_t>(row) >= m_rows.size())
        return;
    // A pending row was never shown, so it goes without a removal signal; pending rows are always
    // the tail, so the pending count drops by one.
    if (row >= AnnouncedRows()) {
        m_rows.erase(m_rows.begin() + row);
        --m_nUnannounced;
        return;
    }
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
}

void CameraListModel::DeleteAllRows()
{
    beginResetModel();
    m_rows.clear();
    m_nUnannounced = 0;
    endResetModel();
}

int CameraListModel::FirstSelectedRow()
{
    if (!m_selection)
        return -1;
    // The smallest selected row, whatever order the rows were selected in; -1 when nothing is
    // selected or the selection model is gone.
    int first = -1;
    for (const QModelIndex& selected : m_selection->selectedRows())
        if (first < 0 || selected.row() < first)
            first = selected.row();
    return first;
}

void CameraListModel::AnnounceAppendedRows()
{
    if (m_nUnannounced == 0)
        return;
    const int first = AnnouncedRows();
    // With 3 rows announced and 2 pending, rows 3 to 4 are announced; the count is zeroed before
    // endInsertRows, so rowCount gives 5 afterwards.
    beginInsertRows(QModelIndex(), first, first + m_nUnannounced - 1);
    m_nUnannounced = 0;
    endInsertRows();
}

void CameraListModel::SetConflicts(const std::vector<std::vector<CameraConflict>>& conflicts)
{
    const int announced = AnnouncedRows();
    for (size_t row = 0; row < m_rows.size(); ++row) {
        std::vector<CameraConflict>& shown = m_rows[row].conflicts;
        // Rows with unchanged conflicts are skipped, and rows past the end of the vector lose any
        // they had.
        if (row < conflicts.size()) {
            if (shown == conflicts[row])
                continue;
            shown = conflicts[row];
        } else {
            if (shown.empty())
                continue;
            shown.clear();
        }
        // Pending rows take their conflicts silently, and the view reads them once the rows are
        // announced.
        if (static_cast<int>(row) < announced)
            emit dataChanged(index(static_cast<int>(row), 0), index(static_cast<int>(row), kColumns - 1),
                             {Qt::DecorationRole, Qt::ToolTipRole, Qt::AccessibleDescriptionRole});
    }
}

const std::vector<CameraConflict>& CameraListModel::Conflicts(int row) const
{
    static const std::vector<CameraConflict> kNone;
    // A static empty vector lets a row outside the list still return a reference.
    return row >= 0 && static_cast<size_t>(row) < m_rows.size() ? m_rows[static_cast<size_t>(row)].conflicts : kNone;
}
