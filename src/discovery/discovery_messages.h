// SPDX-License-Identifier: GPL-3.0-or-later
// Message numbers shared by the discovery threads and the main window.
#pragma once

#include <cstdint>

constexpr uint32_t WM_USER_BASE = 0x0400;
constexpr uint32_t WM_QUIT_MESSAGE = 0x0012;
constexpr uint32_t WM_SEARCH_NOW = WM_USER_BASE + 1001;       // 0x7E9: to the worker
constexpr uint32_t WM_REFRESH_LIST = WM_USER_BASE + 1002;     // 0x7EA: to the main window
constexpr uint32_t WM_DISCOVERY_EVENT = WM_USER_BASE + 1003;  // 0x7EB: to the main window
constexpr uint32_t WM_SEND_SET = WM_USER_BASE + 1004;         // 0x7EC: to the worker

// The event code of WM_DISCOVERY_EVENT for a search reply; other codes are a
// failed search (1 socket, 2 send) or a camera's set result (0x8000-0x8002).
constexpr int DISCOVERY_EVENT_SEARCH_REPLY = 4;
constexpr int DISCOVERY_EVENT_SOCKET_FAILED = 1;
constexpr int DISCOVERY_EVENT_SEND_FAILED = 2;

static_assert(WM_SEARCH_NOW == 0x7E9 && WM_REFRESH_LIST == 0x7EA && WM_DISCOVERY_EVENT == 0x7EB &&
              WM_SEND_SET == 0x7EC);
