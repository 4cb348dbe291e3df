// SPDX-License-Identifier: GPL-3.0-or-later
// The assignment dialog's table: each camera's name, MAC, current and new
// address, and in the last column its problem before a run or its result
// during and after one.
#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <optional>
#include <vector>

#include "app/address_assignment.h"
#include "app/assign_csv.h"
#include "app/assign_preview.h"

class AssignModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { ColumnName, ColumnMac, ColumnFrom, ColumnTo, ColumnResult, ColumnCount };

    explicit AssignModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // A new plan: results are cleared.
    void SetPreview(const std::vector<PreviewRow>& rows);
    void SetSending(int row);
    void SetResult(int row, AssignResult result);
    // The column titles in the current language.
    void LoadTexts();

    // Row text of the last column, as shown.
    QString ResultText(int row) const;
    std::optional<AssignResult> Result(int row) const { return m_rows[static_cast<size_t>(row)].result; }
    // The plan with results, for the export.
    std::vector<AssignCsvRow> CsvRows() const;

    // The catalogue text of a result; of a problem on a row.
    static QString ResultName(AssignResult result);
    static QString ProblemText(const PreviewProblem& problem);

private:
    struct Row {
        PreviewRow preview;
        bool sending = false;
        std::optional<AssignResult> result;
    };
    std::vector<Row> m_rows;
};
