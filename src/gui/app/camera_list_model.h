// SPDX-License-Identifier: GPL-3.0-or-later
// The camera list's rows as a Qt table model: the camera table performs its
// row operations on it, and the list view shows it. Only rows that change are
// announced, so a reply costs the view nothing unless it adds a camera; rows
// appended in a burst are announced together. A row that takes part in a
// conflict on the network carries a warning icon in its Mode cell and a
// tooltip naming the other parties.
#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QItemSelectionModel>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <array>
#include <string>
#include <vector>

#include "app/camera_conflicts.h"
#include "app/camera_list.h"

class CameraListModel final : public QAbstractTableModel, public ICameraList {
    Q_OBJECT

public:
    explicit CameraListModel(QObject* parent = nullptr);

    // The view's selection, read by FirstSelectedRow.
    void SetSelectionModel(QItemSelectionModel* selection) { m_selection = selection; }
    void SetColumnTitles(const QStringList& titles);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    int RowCount() override { return static_cast<int>(m_rows.size()); }
    void InsertRow(int row, const std::string& column0, intptr_t itemData) override;
    void SetCellText(int row, int column, const std::string& text) override;
    std::string CellText(int row, int column) override;
    void DeleteRow(int row) override;
    void DeleteAllRows() override;
    int FirstSelectedRow() override;

    // Announces the rows appended since the last announcement in one
    // insertion; runs by itself shortly after a row is appended, so a burst of
    // new cameras costs the view one update instead of one per camera.
    void AnnounceAppendedRows();

    // Row i's conflicts are conflicts[i] (none for rows beyond it); only rows
    // whose conflicts changed are announced. A row inserted later starts
    // without any.
    void SetConflicts(const std::vector<std::vector<CameraConflict>>& conflicts);
    // Empty for a row without conflicts or outside the list.
    const std::vector<CameraConflict>& Conflicts(int row) const;

private:
    int AnnouncedRows() const { return static_cast<int>(m_rows.size()) - m_nUnannounced; }

    struct Row {
        std::array<std::string, 4> cells;
        intptr_t itemData = 0;
        std::vector<CameraConflict> conflicts;
    };

    std::vector<Row> m_rows;
    // Rows at the end the view does not know yet.
    int m_nUnannounced = 0;
    QTimer m_announce;
    QStringList m_titles;
    QPointer<QItemSelectionModel> m_selection;
    mutable QIcon m_warningIcon;  // taken from the style when first shown
};
