// SPDX-License-Identifier: GPL-3.0-or-later
// The datagrams a camera sends back: what the client's decoder reads.
#pragma once

#include <cstdint>
#include <vector>

#include "discovery/device_record.h"

namespace camsim {

// 516 bytes: header, the device block with account and password blanked, the
// extra block.
std::vector<uint8_t> BuildSearchReply(const DeviceRecord& camera);

// 328 bytes: header, the device block given (the request's, echoed), the result.
std::vector<uint8_t> BuildSetReply(const DeviceRecord& block, int32_t result);

}  // namespace camsim
