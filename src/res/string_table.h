// SPDX-License-Identifier: GPL-3.0-or-later
// The interface texts in every language the program speaks, UTF-8.
#pragma once

#include <array>

constexpr int TEXT_COUNT = 161;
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

// The range assignment dialog ("%1", "%2" are filled in by the window).
constexpr int TEXT_ASSIGN_COMMAND = 123;
constexpr int TEXT_ASSIGN_FIRST = 124;
constexpr int TEXT_ASSIGN_MASK = 125;
constexpr int TEXT_ASSIGN_GATEWAY = 126;
constexpr int TEXT_ASSIGN_DNS1 = 127;
constexpr int TEXT_ASSIGN_DNS2 = 128;
constexpr int TEXT_ASSIGN_ORDER = 129;
constexpr int TEXT_ASSIGN_ORDER_LIST = 130;
constexpr int TEXT_ASSIGN_ORDER_MAC = 131;
constexpr int TEXT_ASSIGN_ORDER_IP = 132;
constexpr int TEXT_ASSIGN_COLUMN_NAME = 133;
constexpr int TEXT_ASSIGN_COLUMN_MAC = 134;
constexpr int TEXT_ASSIGN_COLUMN_FROM = 135;
constexpr int TEXT_ASSIGN_COLUMN_TO = 136;
constexpr int TEXT_ASSIGN_COLUMN_RESULT = 137;
constexpr int TEXT_ASSIGN_START = 138;
constexpr int TEXT_ASSIGN_EXPORT = 139;
constexpr int TEXT_ASSIGN_CONFIRMED = 140;
constexpr int TEXT_ASSIGN_IN_PLACE = 141;
constexpr int TEXT_ASSIGN_REFUSED = 142;
constexpr int TEXT_ASSIGN_NOT_CONFIRMED = 143;
constexpr int TEXT_ASSIGN_NOT_SENT = 144;
constexpr int TEXT_ASSIGN_ABSENT = 145;
constexpr int TEXT_ASSIGN_SENDING = 146;
constexpr int TEXT_ASSIGN_NO_ADDRESS = 147;
constexpr int TEXT_ASSIGN_READY = 148;
constexpr int TEXT_ASSIGN_PROBLEMS = 149;
constexpr int TEXT_ASSIGN_SHORT = 150;
constexpr int TEXT_ASSIGN_PROGRESS = 151;
constexpr int TEXT_ASSIGN_CLOSE_RUNNING = 152;
constexpr int TEXT_ASSIGN_WRITE_FAILED = 153;
constexpr int TEXT_ASSIGN_STOPPING = 154;
constexpr int TEXT_ASSIGN_CSV_FILES = 155;
// Other makers' cameras, found and changed through ONVIF.
constexpr int TEXT_MODE_ONVIF = 156;            // the Mode column of their rows
constexpr int TEXT_ONVIF_NO_UPGRADE = 157;      // the Others and Smart Upgrade pages
constexpr int TEXT_ONVIF_READ_FAILED = 158;     // followed by a blank and the reason
constexpr int TEXT_ONVIF_SET_FAILED = 159;      // followed by a blank and the reason
constexpr int TEXT_ONVIF_NOT_CONFIRMED = 160;
