// SPDX-License-Identifier: GPL-3.0-or-later
// What the camera table needs of the list that shows it, and of the window
// that owns both. The main window implements them with its list view; tests,
// benchmarks and the command-line tool use MemoryCameraList.
#pragma once

#include <cstdint>
#include <string>

#include "discovery/device_record.h"

class ICameraList {
public:
    virtual int RowCount() = 0;
    // A new row at index row with column 0 set; the other columns follow.
    virtual void InsertRow(int row, const std::string& column0, intptr_t itemData) = 0;
    virtual void SetCellText(int row, int column, const std::string& text) = 0;
    virtual std::string CellText(int row, int column) = 0;
    virtual void DeleteRow(int row) = 0;
    virtual void DeleteAllRows() = 0;
    // The first selected row, -1 when none is selected.
    virtual int FirstSelectedRow() = 0;

protected:
    ~ICameraList() = default;
};

class ICameraTableOwner {
public:
    // The selection changed: the camera now selected, or none (null).
    virtual void ShowDevice(const DeviceRecord* record) = 0;
    // The number of rows changed (or may have).
    virtual void UpdateCountLabel(int count) = 0;

protected:
    ~ICameraTableOwner() = default;
};
