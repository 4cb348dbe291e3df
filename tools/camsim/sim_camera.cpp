// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim_camera.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace camsim {

namespace {

// One version per family code, so a default set of five or more cameras shows
// every "Mode" letter the client can display.
constexpr const char* DEFAULT_VERSIONS[] = {
    "48.53.210.12",  // C
    "48.2.20.5",     // T
    "48.10.15.1",    // F
    "48.10.20.1",    // G
    "48.10.40.1",    // Other
};

}  // namespace

// The result always lies between 1 and 255, so no pattern byte is zero. For example, camera 1 with
// i = 0 gives 37 % 255 + 1 = 38.
uint8_t ReservedPatternByte(size_t number, size_t i)
{
    return static_cast<uint8_t>((number * 37 + i * 11 + number / 255) % 255 + 1);
}

SimCamera DefaultCamera(size_t number)
{
    SimCamera camera;
    DeviceRecord& r = camera.record;
    r = ClearedRecord();

    // Numbers start at 1, so slot 0 is the first camera.
    const size_t slot = number - 1;
    char text[32];
    std::snprintf(text, sizeof text, "127.0.%zu.%zu", 1 + slot / 254, 1 + slot % 254);
    PutFieldText(r.szIP, text);
    PutFieldText(r.szMask, "255.0.0.0");
    PutFieldText(r.szGateway, "127.0.0.1");
    PutFieldText(r.szDns1, "127.0.0.1");
    PutFieldText(r.szDns2, "0.0.0.0");

    // The last two MAC bytes are the camera number, high byte first. Camera 300 ends in 01:2C.
    const uint8_t mac[6] = {0x02, 0x56, 0x53, 0x00, static_cast<uint8_t>(number >> 8),
                            static_cast<uint8_t>(number & 0xFF)};
    std::memcpy(r.byMac, mac, sizeof mac);
    r.nHttpPort = 80;

    std::snprintf(text, sizeof text, "VSIM%06zu", number);
    PutFieldText(r.szUID, text);
    PutFieldText(r.szName, "Camera " + std::to_string(number));
    // Versions cycle by slot, so cameras 1 and 6 show the same version.
    PutFieldText(r.szVersion, DEFAULT_VERSIONS[slot % std::size(DEFAULT_VERSIONS)]);
    PutFieldText(r.szAccount, "admin");
    r.byDhcp = 0;

    // A single counter i runs through byReserved1, byReserved2 and the start of extra, so the
    // pattern continues across all three instead of restarting in each field.
    size_t i = 0;
    r.byReserved1 = ReservedPatternByte(number, i++);
    for (uint8_t& b : r.byReserved2)
        b = ReservedPatternByte(number, i++);
    for (size_t k = 0; k < DDNS_PASSWORD_OFFSET; ++k)
        r.extra[k] = ReservedPatternByte(number, i++);
    return camera;
}

std::string NextVersion(std::string_view version)
{
    // This counts back over the trailing decimal digits.
    size_t digits = version.size();
    while (digits > 0 && version[digits - 1] >= '0' && version[digits - 1] <= '9')
        --digits;
    // A text with no final number, such as an empty text or "abc", gains ".1". So does one whose
    // final number has more than nine digits, which keeps the stoul result within range.
    if (digits == version.size() || version.size() - digits > 9)
        return std::string(version) + ".1";
    const unsigned long last = std::stoul(std::string(version.substr(digits)));
    return std::string(version.substr(0, digits)) + std::to_string(last + 1);
}

bool SameReservedBytes(const DeviceRecord& camera, const DeviceRecord& received)
{
    // Only byReserved1 and byReserved2 are compared; the extra bytes are not.
    return camera.byReserved1 == received.byReserved1 &&
           std::memcmp(camera.byReserved2, received.byReserved2, sizeof camera.byReserved2) == 0;
}

}  // namespace camsim
