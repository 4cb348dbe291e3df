// SPDX-License-Identifier: GPL-3.0-or-later
// Reads this computer's network adapters for the adapter panel and One Key Set.
#pragma once

#include <vector>

#include "netcard/adapter_info.h"
#include "netcard/adapter_reader.h"

class CNetCardInfo {
public:
    // reader: where the data comes from; the system's own tables by default.
    explicit CNetCardInfo(IAdapterReader* reader = nullptr);
    virtual ~CNetCardInfo() = default;

    // Appends one AdapterInfo per adapter, in the system's order, and returns 1.
    // With no adapter (or an unreadable table) it leaves the vector as it is,
    // says so on standard error and returns 0. It never clears the vector.
    int EnumAdapters(std::vector<AdapterInfo>& adapters);

private:
    IAdapterReader* m_reader;
};

// The 12 upper-case hexadecimal digits of the first six hardware address bytes.
std::string AdapterMacText(const uint8_t (&address)[8]);
