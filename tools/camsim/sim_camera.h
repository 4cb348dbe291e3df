// One simulated camera: the record it reports, the credentials and rights it
// checks on a set request, and what tests want to know about how it was treated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "discovery/device_record.h"

namespace camsim {

struct SimCamera {
    // What a search reply carries. szAccount and szPassword hold the credentials
    // the camera checks; they are blanked in every reply.
    DeviceRecord record;
    bool canChangeSettings = true;
    // Set requests addressed to this camera whose reserved bytes were not the
    // camera's own: a client that rebuilds the block instead of echoing it.
    uint64_t reservedMismatches = 0;
    uint64_t setsAccepted = 0;
};

// 127.0.x.y addresses run out after this many cameras.
constexpr size_t MAX_CAMERAS = 254 * 255;

// Camera number K (from 1) with its default settings: address 127.0.1.K (then
// 127.0.2.x, ...), MAC 02:56:53:00:HH:LL, "Camera K", a firmware version that
// cycles through every family, account "admin" with an empty password.
SimCamera DefaultCamera(size_t number);

// Byte i of the non-zero pattern camera K keeps in byReserved1, byReserved2 and
// extra bytes 0-159, in that order (i from 0 to 182).
uint8_t ReservedPatternByte(size_t number, size_t i);

// True when the reserved bytes of a received device block equal the camera's.
bool SameReservedBytes(const DeviceRecord& camera, const DeviceRecord& received);

}  // namespace camsim
