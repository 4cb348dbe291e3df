// SPDX-License-Identifier: GPL-3.0-or-later
#include "discovery/device_record.h"

#include <cstdio>
#include <cstring>

#include "support/text_number.h"

DeviceRecord ClearedRecord()
{
    DeviceRecord record;
    // memset also clears the padding bytes between bSeen and nFamily.
    std::memset(&record, 0, sizeof record);
    return record;
}

std::string_view DdnsPassword(const DeviceRecord& record)
{
    // The scan stops at 32 bytes, so a password without a terminator still ends inside extra.
    const char* text = reinterpret_cast<const char*>(record.extra + DDNS_PASSWORD_OFFSET);
    size_t len = 0;
    while (len < DDNS_PASSWORD_SIZE && text[len] != '\0')
        ++len;
    return {text, len};
}

std::string MacText(const DeviceRecord& record)
{
    // 17 characters plus the terminator; hex digits are written in upper case.
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", record.byMac[0], record.byMac[1],
                  record.byMac[2], record.byMac[3], record.byMac[4], record.byMac[5]);
    return text;
}

bool ParseMacText(std::string_view text, uint8_t (&mac)[6])
{
    if (text.size() != 17)
        return false;
    uint8_t bytes[6];
    for (size_t i = 0; i < 6; ++i) {
        const int hi = vistrel::HexDigitValue(text[i * 3]);
        const int lo = vistrel::HexDigitValue(text[i * 3 + 1]);
        if (hi < 0 || lo < 0)
            return false;
        // Separators may be mixed, for example "00-1a:2B:3c-4D:5e". The bytes go to a temporary
        // array first, so mac is untouched on failure.
        if (i < 5 && text[i * 3 + 2] != ':' && text[i * 3 + 2] != '-')
            return false;
        // Example: "0a" gives 0 * 16 + 10 = 10.
        bytes[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    std::copy(bytes, bytes + 6, mac);
    return true;
}

std::string_view ModeText(int nFamily)
{
    switch (nFamily) {
    case 1: return "T";
    case 2: return "F";
    case 3: return "C";
    case 4: return "G";
    default: return "Other";
    }
}
