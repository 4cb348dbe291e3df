// SPDX-License-Identifier: GPL-3.0-or-later
// The records an upgrade window copies into the upgrade engine, the engine's
// status codes and its per-request task records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "cgi/cgi_result.h"

// Status codes of an upgrade job. Besides these, a job can end with any
// CGI_RET_* code that stopped it.
constexpr int UPGD_ST_BEGIN = -1;
constexpr int UPGD_ST_CONNECTED = 10;
constexpr int UPGD_ST_CANCELLED = 28;
constexpr int UPGD_ST_CURRENT_VER = 29;
constexpr int UPGD_ST_SERVER_FAILED = 30;
constexpr int UPGD_ST_LATEST_VER = 31;
constexpr int UPGD_ST_WEBUI_SENDING = 32;
constexpr int UPGD_ST_WEBUI_REBOOTING = 33;
constexpr int UPGD_ST_WEBUI_FAILED = 34;
constexpr int UPGD_ST_SYSFW_SENDING = 35;
constexpr int UPGD_ST_SYSFW_REBOOTING = 36;
constexpr int UPGD_ST_SYSFW_FAILED = 37;
constexpr int UPGD_ST_DONE = 38;
// A smart upgrade's camera answered again after the accepted download but
// reports a version other than the latest: the firmware was refused or
// rolled back.
constexpr int UPGD_ST_VERSION_UNCHANGED = 39;
// The camera took a system firmware (a file, or a forced smart upgrade to the
// version it had) and came back with the version it had before. Neither
// success nor failure: re-flashing the same version is a normal job, and the
// program cannot know what version a file holds.
constexpr int UPGD_ST_SAME_VERSION = 42;

// "UPGD_ST_DONE" and the like, else the CGI_RET_* name, else nullptr.
const char* UpgradeStatusName(int status);

constexpr int UPGD_MODE_DIRECT = 1;
constexpr int UPGD_MODE_SMART = 2;
constexpr int UPGD_SOURCE_UPLOAD = 1;
constexpr int UPGD_SOURCE_CAMERA_DOWNLOAD = 2;

// How to reach the camera. Texts are zero-terminated.
struct CameraConnInfo {
    char szHost[64];
    int32_t nPort;
    int32_t nDhcp;
    char szMac[64];
    char szUser[64];
    char szPassword[64];
};

struct UpgradeTaskInfo {
    int32_t bSystemFirmware;
    int32_t bWebUi;
    int32_t nMode;    // UPGD_MODE_SMART compares with the firmware-information server first
    int32_t nSource;  // UPGD_SOURCE_*; other values make the system step fail
    char szVersion[32];
    char szSystemFile[512];
    char szWebUiFile[512];
};

// Fills a fixed text field. False (field untouched) when the text does not fit
// with its terminating zero or holds a zero byte: a cut account, address or
// path would reach the camera as another value.
template <size_t N>
bool PutConnText(char (&field)[N], std::string_view text)
{
    if (text.size() >= N || text.find('\0') != std::string_view::npos)
        return false;
    std::memset(field, 0, N);
    text.copy(field, text.size());  // an empty view may have no bytes at all
    return true;
}

// The text of a field, never reading past it even without a terminating zero.
template <size_t N>
std::string_view ConnText(const char (&field)[N])
{
    return std::string_view(field, strnlen(field, N));
}

constexpr int TASK_CMD_EXEC = 1;
constexpr int TASK_CMD_GET_PARAMS = 2;
constexpr int TASK_CMD_UPLOAD = 3;
constexpr int TASK_CMD_SERVER_DOC = 8;

constexpr size_t TASK_URL_SIZE = 1024;
constexpr size_t TASK_MAX_NAMES = 132;
constexpr size_t TASK_NAME_SIZE = 64;
constexpr size_t TASK_PATH_SIZE = 256;

// One request of the engine, cleared and rebuilt before it runs.
struct CgiTask {
    char szUrl[TASK_URL_SIZE];
    int32_t nCmd;
    int32_t nTimeout;
    int32_t nResult;
    char szNames[TASK_MAX_NAMES][TASK_NAME_SIZE];
    char szFilePath[TASK_PATH_SIZE];
    uint8_t* pBuffer;
    size_t nBufferSize;
};
