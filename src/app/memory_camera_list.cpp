// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/memory_camera_list.h"

namespace {

// Implements the in-memory camera list as a vector of four-cell rows plus a set of selected row
// indices. Every insert and delete renumbers that set, so the selection keeps pointing at the same
// rows. The setters ignore a row or column that is out of range, and CellText returns an empty
// text for one, while an insert past either end appends.
bool Valid(int row, size_t size)
{
    return row >= 0 && static_cast<size_t>(row) < size;
}

}  // namespace

void MemoryCameraList::InsertRow(int row, const std::string& column0, intptr_t itemData)
{
    // A negative or past-the-end position appends: row 9 on a 3-row list inserts at 3.
    if (row < 0 || static_cast<size_t>(row) > m_rows.size())
        row = static_cast<int>(m_rows.size());
    Row inserted;
    inserted.cells[0] = column0;
    inserted.itemData = itemData;
    m_rows.insert(m_rows.begin() + row, std::move(inserted));
    ++m_insertions;
    // Like a list view, selected rows stay with their rows.
    std::set<int> moved;
    // With selection {1,4}, inserting at 2 gives {1,5}; a row selected at the insertion point
    // moves down as well.
    for (int selected : m_selected)
        moved.insert(selected >= row ? selected + 1 : selected);
    m_selected = std::move(moved);
}

void MemoryCameraList::SetCellText(int row, int column, const std::string& text)
{
    if (Valid(row, m_rows.size()) && column >= 0 && column < 4)
        m_rows[static_cast<size_t>(row)].cells[static_cast<size_t>(column)] = text;
}

std::string MemoryCameraList::CellText(int row, int column)
{
    if (Valid(row, m_rows.size()) && column >= 0 && column < 4)
        return m_rows[static_cast<size_t>(row)].cells[static_cast<size_t>(column)];
    return {};
}

void MemoryCameraList::DeleteRow(int row)
{
    if (!Valid(row, m_rows.size()))
        return;
    m_rows.erase(m_rows.begin() + row);
    std::set<int> moved;
    // The deleted row leaves the selection and later rows shift up: {1,3,5} after deleting row 3
    // becomes {1,4}.
    for (int selected : m_selected) {
        if (selected != row)
            moved.insert(selected > row ? selected - 1 : selected);
    }
    m_selected = std::move(moved);
}

void MemoryCameraList::DeleteAllRows()
{
    m_rows.clear();
    m_selected.clear();
}
