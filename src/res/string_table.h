// SPDX-License-Identifier: GPL-3.0-or-later
// The interface texts in every language the program speaks, UTF-8.
#pragma once

#include <array>

constexpr int TEXT_COUNT = 115;
constexpr int TEXT_ID_BASE = 101;  // resource identifier of text 0

using StringTable = std::array<const char*, TEXT_COUNT>;

extern const StringTable kStringsEnglish;
extern const StringTable kStringsChinese;
extern const StringTable kStringsJapanese;

// Texts of the upgrade windows, by index.
constexpr int TEXT_VERSION_UNCHANGED = 103;  // followed by a blank and the version
constexpr int TEXT_PATH_TOO_LONG = 104;
constexpr int TEXT_CONNECTION_TOO_LONG = 105;

// Warnings before new network settings are sent, by index.
constexpr int TEXT_ADDRESS_USED_BY_CAMERA = 106;  // followed by a blank and the camera's MAC
constexpr int TEXT_ADDRESS_USED_BY_COMPUTER = 107;
constexpr int TEXT_ADDRESS_UNUSABLE = 108;
constexpr int TEXT_MASK_NOT_CONTIGUOUS = 109;
constexpr int TEXT_GATEWAY_OUTSIDE_SUBNET = 110;
constexpr int TEXT_SEND_ANYWAY = 111;

// Manual Upgrade refused after the login: the camera left the list meanwhile.
constexpr int TEXT_CAMERA_LEFT_LIST = 112;  // followed by a blank, the MAC, a blank and the address

// Conflict marks of the camera list and the General page.
constexpr int TEXT_MAC_ANSWERS_ELSEWHERE = 113;  // followed by a blank and the other addresses
constexpr int TEXT_CONFLICT = 114;               // the heading of the General page's conflict line
