// SPDX-License-Identifier: GPL-3.0-or-later
// The four datagrams of the discovery protocol: building requests and reading
// whatever arrives on the discovery socket.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "discovery/device_record.h"

constexpr uint16_t DISCOVERY_MAGIC = 0x4844;
constexpr uint16_t SEARCH_REQUEST = 0x0101;
constexpr uint16_t SET_REQUEST = 0x0102;
constexpr uint16_t SEARCH_REPLY = 0x0801;
constexpr uint16_t SET_REPLY = 0x0802;

constexpr size_t DISCOVERY_HEADER_SIZE = 4;
constexpr size_t SEARCH_REQUEST_SIZE = DISCOVERY_HEADER_SIZE;
constexpr size_t SET_REQUEST_SIZE = DISCOVERY_HEADER_SIZE + DEVICE_BLOCK_SIZE;                     // 324
constexpr size_t SEARCH_REPLY_SIZE = DISCOVERY_HEADER_SIZE + DEVICE_BLOCK_SIZE + EXTRA_BLOCK_SIZE;  // 516
constexpr size_t SET_REPLY_SIZE = DISCOVERY_HEADER_SIZE + DEVICE_BLOCK_SIZE + 4;                   // 328
constexpr size_t SET_RESULT_OFFSET = DISCOVERY_HEADER_SIZE + DEVICE_BLOCK_SIZE;                    // 324

// The receive buffer: a datagram longer than this is dropped, never decoded.
constexpr size_t DISCOVERY_RECV_BUFFER_SIZE = 1024;

constexpr int32_t SET_OK = 0x8000;
constexpr int32_t SET_ERR_AUTH = 0x8001;
constexpr int32_t SET_ERR_RIGHTS = 0x8002;

enum class ReplyKind {
    NotOurs,      // wrong magic
    SearchReply,  // record is the decoded camera
    SetReply,     // nResult is the camera's result code; only the device block of record is defined
    Other,        // our magic, another command: ignored
};

struct DecodedReply {
    ReplyKind kind;
    int32_t nResult;
    DeviceRecord record;
};

std::array<uint8_t, SEARCH_REQUEST_SIZE> EncodeSearchRequest();
std::array<uint8_t, SET_REQUEST_SIZE> EncodeSetRequest(const DeviceRecord& record);

// Bytes the datagram does not carry read as zero, as if it had been received
// into a cleared buffer; bytes beyond the receive buffer are never looked at.
DecodedReply DecodeReply(const uint8_t* data, size_t count);
