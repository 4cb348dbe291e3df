// SPDX-License-Identifier: GPL-3.0-or-later
// A camera list held in memory: for the command-line tool, the benchmarks and
// the tests, which also read what the table did to it.
#pragma once

#include <array>
#include <set>
#include <string>
#include <vector>

#include "app/camera_list.h"

class MemoryCameraList final : public ICameraList {
public:
    struct Row {
        std::array<std::string, 4> cells;
        intptr_t itemData = 0;
    };

    int RowCount() override { return static_cast<int>(m_rows.size()); }
    void InsertRow(int row, const std::string& column0, intptr_t itemData) override;
    void SetCellText(int row, int column, const std::string& text) override;
    std::string CellText(int row, int column) override;
    void DeleteRow(int row) override;
    void DeleteAllRows() override;
    int FirstSelectedRow() override { return m_selected.empty() ? -1 : *m_selected.begin(); }

    // The user clicks: these rows become the selection (none when empty).
    void Select(std::set<int> rows) { m_selected = std::move(rows); }
    const std::vector<Row>& Rows() const { return m_rows; }
    // Rows inserted since construction: rewritten rows count too.
    int Insertions() const { return m_insertions; }

private:
    std::vector<Row> m_rows;
    std::set<int> m_selected;
    int m_insertions = 0;
};
