// SPDX-License-Identifier: GPL-3.0-or-later
// One camera as the discovery protocol carries it: the 320-byte device block
// exactly as on the wire, the extra block of the search reply, and two values
// the program derives when it decodes a reply.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

static_assert(std::endian::native == std::endian::little,
              "the device block is sent and received exactly as stored");

constexpr size_t DEVICE_BLOCK_SIZE = 320;
constexpr size_t EXTRA_BLOCK_SIZE = 192;
constexpr size_t DDNS_PASSWORD_OFFSET = 160;  // inside the extra block
constexpr size_t DDNS_PASSWORD_SIZE = 32;

struct DeviceRecord {
    // The device block.
    char szIP[16];
    char szMask[16];
    char szGateway[16];
    char szDns1[16];
    char szDns2[16];
    uint8_t byMac[6];
    uint16_t nHttpPort;
    char szUID[32];
    char szName[80];  // UTF-8
    char szVersion[32];
    char szAccount[32];
    char szPassword[32];
    uint8_t byReserved1;
    uint8_t byDhcp;  // 0 fixed IP, 1 DHCP
    uint8_t byReserved2[22];
    // Search replies only; never transmitted. Bytes 160-191 hold the DDNS password.
    uint8_t extra[EXTRA_BLOCK_SIZE];
    uint8_t bSeen;
    int32_t nFamily;
};

static_assert(std::is_trivially_copyable_v<DeviceRecord> && std::is_standard_layout_v<DeviceRecord>);
static_assert(offsetof(DeviceRecord, szIP) == 0);
static_assert(offsetof(DeviceRecord, szMask) == 16);
static_assert(offsetof(DeviceRecord, szGateway) == 32);
static_assert(offsetof(DeviceRecord, szDns1) == 48);
static_assert(offsetof(DeviceRecord, szDns2) == 64);
static_assert(offsetof(DeviceRecord, byMac) == 80);
static_assert(offsetof(DeviceRecord, nHttpPort) == 86);
static_assert(offsetof(DeviceRecord, szUID) == 88);
static_assert(offsetof(DeviceRecord, szName) == 120);
static_assert(offsetof(DeviceRecord, szVersion) == 200);
static_assert(offsetof(DeviceRecord, szAccount) == 232);
static_assert(offsetof(DeviceRecord, szPassword) == 264);
static_assert(offsetof(DeviceRecord, byReserved1) == 296);
static_assert(offsetof(DeviceRecord, byDhcp) == 297);
static_assert(offsetof(DeviceRecord, byReserved2) == 298);
static_assert(offsetof(DeviceRecord, extra) == DEVICE_BLOCK_SIZE);
static_assert(offsetof(DeviceRecord, bSeen) == DEVICE_BLOCK_SIZE + EXTRA_BLOCK_SIZE);
static_assert(offsetof(DeviceRecord, nFamily) == 516);
static_assert(sizeof(DeviceRecord) == 520);

// A record with every byte zero.
DeviceRecord ClearedRecord();

// The text of a fixed field: up to its first zero byte, never past the field,
// even when the camera sent the field without a terminator.
template <size_t N>
std::string_view FieldText(const char (&field)[N])
{
    size_t len = 0;
    while (len < N && field[len] != '\0')
        ++len;
    return {field, len};
}

// Clears the whole field, then stores text and its terminator. A text that
// does not fit together with its terminator is refused (the field is left
// untouched and false returned): cutting it would send a wrong value to a camera.
template <size_t N>
bool PutFieldText(char (&field)[N], std::string_view text)
{
    if (text.size() + 1 > N || text.find('\0') != std::string_view::npos)
        return false;
    std::fill(field, field + N, '\0');
    text.copy(field, text.size());
    return true;
}

// The DDNS password kept in the extra block, bounded by its 32 bytes.
std::string_view DdnsPassword(const DeviceRecord& record);

// "00:1A:2B:3C:4D:5E": the identity the camera table and the upgrade windows use.
std::string MacText(const DeviceRecord& record);

// Reads six hex bytes separated by ':' or '-' ("00:1a:2b:3c:4d:5e"); false
// (mac untouched) for anything else.
bool ParseMacText(std::string_view text, uint8_t (&mac)[6]);

// The "Mode" letter of a family code: 1 "T", 2 "F", 3 "C", 4 "G", else "Other".
std::string_view ModeText(int nFamily);

// The family code (1 to 5) of a firmware version text such as "48.53.210.12".
int ClassifyFamily(std::string_view version);
