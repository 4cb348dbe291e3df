// SPDX-License-Identifier: GPL-3.0-or-later
// The interface texts in every language the program speaks, UTF-8.
#pragma once

#include <array>

constexpr int TEXT_COUNT = 128;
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
constexpr int TEXT_ADDRESS_RESERVED = 112;
constexpr int TEXT_ADDRESS_NOT_HOST = 113;  // network or broadcast address
constexpr int TEXT_MASK_NO_HOST = 114;
constexpr int TEXT_GATEWAY_IS_ADDRESS = 115;

// One Key Set's refusal when the adapter's subnet has no free address.
constexpr int TEXT_SUBNET_FULL = 116;

// Outcomes of an upgrade; "%s" stands for the version or the server's status.
constexpr int TEXT_SAME_VERSION = 117;
constexpr int TEXT_HTTP_STATUS = 118;
constexpr int TEXT_NO_VERSION = 119;

// Manual Upgrade refused after the login: the camera left the list meanwhile.
constexpr int TEXT_CAMERA_LEFT_LIST = 120;  // followed by a blank, the MAC, a blank and the address

// Conflict marks of the camera list and the General page.
constexpr int TEXT_MAC_ANSWERS_ELSEWHERE = 121;  // followed by a blank and the other addresses
constexpr int TEXT_CONFLICT = 122;               // the heading of the General page's conflict line

// Other makers' cameras, found and changed through ONVIF.
constexpr int TEXT_MODE_ONVIF = 123;            // the Mode column of their rows
constexpr int TEXT_ONVIF_NO_UPGRADE = 124;      // the Others and Smart Upgrade pages
constexpr int TEXT_ONVIF_READ_FAILED = 125;     // followed by a blank and the reason
constexpr int TEXT_ONVIF_SET_FAILED = 126;      // followed by a blank and the reason
constexpr int TEXT_ONVIF_NOT_CONFIRMED = 127;
