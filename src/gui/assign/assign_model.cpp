// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/assign/assign_model.h"

#include <QApplication>
#include <QStyle>

#include "app/camera_table.h"
#include "app/setting_checks.h"
#include "gui/pages/catalogue_text.h"
#include "res/string_table.h"

using vistrel::CatalogueText;

namespace {

QString Field(std::string_view text)
{
    // Takes the view's length, so the bytes need no terminating null.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

AssignModel::AssignModel(QObject* parent) : QAbstractTableModel(parent) {}

int AssignModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int AssignModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString AssignModel::ResultName(AssignResult result)
{
    switch (result) {
    // A planned row has no result text yet.
    case AssignResult::Planned: return QString();
    case AssignResult::Confirmed: return CatalogueText(TEXT_ASSIGN_CONFIRMED);
    case AssignResult::InPlace: return CatalogueText(TEXT_ASSIGN_IN_PLACE);
    case AssignResult::Refused: return CatalogueText(TEXT_ASSIGN_REFUSED);
    case AssignResult::NotConfirmed: return CatalogueText(TEXT_ASSIGN_NOT_CONFIRMED);
    case AssignResult::NotSent: return CatalogueText(TEXT_ASSIGN_NOT_SENT);
    case AssignResult::Absent: return CatalogueText(TEXT_ASSIGN_ABSENT);
    }
    return QString();
}

QString AssignModel::ProblemText(const PreviewProblem& problem)
{
    switch (problem.mark) {
    case PreviewMark::Finding: {
        // The finding's line of the warning the window shows before a single change.
        const std::string warning = SettingWarningMessage({problem.finding});
        // Only the first line of the warning is kept; with no newline find gives npos and the
        // whole text is used.
        return Field(std::string_view(warning).substr(0, warning.find('\n')));
    }
    case PreviewMark::NoAddress:
        return CatalogueText(TEXT_ASSIGN_NO_ADDRESS);
    case PreviewMark::SharedMac:
        return CatalogueText(TEXT_MAC_ANSWERS_ELSEWHERE) + QLatin1Char(' ') + Field(problem.other);
    }
    return QString();
}

// Precedence: a result, then sending, then the row's problems joined with "; ", then in place when
// there is no problem, else empty.
QString AssignModel::ResultText(int row) const
{
    const Row& r = m_rows[static_cast<size_t>(row)];
    if (r.result)
        return ResultName(*r.result);
    if (r.sending)
        return CatalogueText(TEXT_ASSIGN_SENDING);
    QStringList problems;
    for (const PreviewProblem& problem : r.preview.problems)
        problems << ProblemText(problem);
    if (problems.isEmpty() && r.preview.inPlace)
        return CatalogueText(TEXT_ASSIGN_IN_PLACE);
    return problems.join(QLatin1String("; "));
}

QVariant AssignModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(m_rows.size()))
        return {};
    const Row& r = m_rows[static_cast<size_t>(index.row())];
    // The warning icon marks problems only until the row has a result.
    const bool problem = !r.result && !r.preview.problems.empty();
    // Display, tooltip and accessible text share the same value, so a cell cut short can be read
    // whole in its tooltip.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole || role == Qt::AccessibleTextRole) {
        switch (index.column()) {
        case ColumnName: return Field(FieldText(r.preview.camera.szName));
        case ColumnMac: return QString::fromStdString(MacText(r.preview.camera));
        case ColumnFrom: return Field(FieldText(r.preview.camera.szIP));
        case ColumnTo: return QString::fromStdString(r.preview.planned);
        case ColumnResult: return ResultText(index.row());
        default: return {};
        }
    }
    if (role == Qt::DecorationRole && index.column() == ColumnResult && problem)
        return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
    return {};
}

QVariant AssignModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static constexpr int kTitles[ColumnCount] = {TEXT_ASSIGN_COLUMN_NAME, TEXT_ASSIGN_COLUMN_MAC,
                                                 TEXT_ASSIGN_COLUMN_FROM, TEXT_ASSIGN_COLUMN_TO,
                                                 TEXT_ASSIGN_COLUMN_RESULT};
    // A section outside the columns gives an empty value.
    return section >= 0 && section < ColumnCount ? CatalogueText(kTitles[section]) : QVariant();
}

void AssignModel::SetPreview(const std::vector<PreviewRow>& rows)
{
    // A full reset, since the row count can change with each new plan.
    beginResetModel();
    m_rows.clear();
    for (const PreviewRow& row : rows)
        m_rows.push_back({row, false, std::nullopt});
    endResetModel();
}

void AssignModel::SetSending(int row)
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return;
    // Out-of-range rows are ignored; only the result column is announced as changed.
    m_rows[static_cast<size_t>(row)].sending = true;
    emit dataChanged(index(row, ColumnResult), index(row, ColumnResult));
}

void AssignModel::SetResult(int row, AssignResult result)
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return;
    m_rows[static_cast<size_t>(row)].result = result;
    emit dataChanged(index(row, ColumnResult), index(row, ColumnResult));
}

void AssignModel::LoadTexts()
{
    // Both the titles and the result column's texts come from the catalogue, so both are refreshed
    // in the current language.
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
    if (!m_rows.empty())
        emit dataChanged(index(0, ColumnResult), index(rowCount() - 1, ColumnResult));
}

std::vector<AssignCsvRow> AssignModel::CsvRows() const
{
    std::vector<AssignCsvRow> rows;
    for (const Row& r : m_rows) {
        AssignCsvRow row;
        row.name = std::string(FieldText(r.preview.camera.szName));
        row.mac = MacText(r.preview.camera);
        row.from = std::string(FieldText(r.preview.camera.szIP));
        row.to = r.preview.planned;
        // Unlike ResultText, problems are not exported, and results use AssignResultName rather
        // than catalogue text; a row with no result and not in place leaves the result field as
        // default.
        if (r.result)
            row.result = AssignResultName(*r.result);
        else if (r.preview.inPlace)
            row.result = AssignResultName(AssignResult::InPlace);
        rows.push_back(std::move(row));
    }
    return rows;
}
