#include "gui/app/camera_list_model.h"

#include <algorithm>

namespace {
constexpr int kColumns = 4;

bool Inside(int row, int column, size_t rows)
{
    return row >= 0 && static_cast<size_t>(row) < rows && column >= 0 && column < kColumns;
}
}  // namespace

CameraListModel::CameraListModel(QObject* parent) : QAbstractTableModel(parent) {}

void CameraListModel::SetColumnTitles(const QStringList& titles)
{
    m_titles = titles;
    emit headerDataChanged(Qt::Horizontal, 0, kColumns - 1);
}

int CameraListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CameraListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant CameraListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !Inside(index.row(), index.column(), m_rows.size()))
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return QString::fromStdString(m_rows[static_cast<size_t>(index.row())].cells[index.column()]);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

QVariant CameraListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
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
    row = std::clamp(row, 0, static_cast<int>(m_rows.size()));
    beginInsertRows(QModelIndex(), row, row);
    Row added;
    added.cells[0] = column0;
    added.itemData = itemData;
    m_rows.insert(m_rows.begin() + row, std::move(added));
    endInsertRows();
}

void CameraListModel::SetCellText(int row, int column, const std::string& text)
{
    if (!Inside(row, column, m_rows.size()))
        return;
    std::string& cell = m_rows[static_cast<size_t>(row)].cells[column];
    if (cell == text)
        return;
    cell = text;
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
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
}

void CameraListModel::DeleteAllRows()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

int CameraListModel::FirstSelectedRow()
{
    if (!m_selection)
        return -1;
    int first = -1;
    for (const QModelIndex& selected : m_selection->selectedRows())
        if (first < 0 || selected.row() < first)
            first = selected.row();
    return first;
}
