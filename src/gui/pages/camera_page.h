// SPDX-License-Identifier: GPL-3.0-or-later
// What the main window asks of each of its tab pages: to write their texts in
// the current language, and to show the selected camera (or none).
#pragma once

#include "discovery/device_record.h"

class ICameraPage {
public:
    // Every text of the page from the catalogue; again after a language switch.
    virtual void LoadTexts() = 0;
    // Shows a copy of the record, or empties and disables the page for null.
    // The page keeps no pointer to the record.
    virtual void SetCurrentDevice(const DeviceRecord* record) = 0;

protected:
    ~ICameraPage() = default;
};
