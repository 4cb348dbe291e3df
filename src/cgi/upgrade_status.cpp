// SPDX-License-Identifier: GPL-3.0-or-later
#include "cgi/upgrade_types.h"

// Maps a job's status code to the name of its constant. Each UPGD_ST_* value returns its own name,
// and every other code is handed to CgiResultName, so the CGI_RET_* codes that can end a job are
// named there.
const char* UpgradeStatusName(int status)
{
    switch (status) {
    case UPGD_ST_BEGIN: return "UPGD_ST_BEGIN";
    case UPGD_ST_CONNECTED: return "UPGD_ST_CONNECTED";
    case UPGD_ST_CANCELLED: return "UPGD_ST_CANCELLED";
    case UPGD_ST_CURRENT_VER: return "UPGD_ST_CURRENT_VER";
    case UPGD_ST_SERVER_FAILED: return "UPGD_ST_SERVER_FAILED";
    case UPGD_ST_LATEST_VER: return "UPGD_ST_LATEST_VER";
    case UPGD_ST_WEBUI_SENDING: return "UPGD_ST_WEBUI_SENDING";
    case UPGD_ST_WEBUI_REBOOTING: return "UPGD_ST_WEBUI_REBOOTING";
    case UPGD_ST_WEBUI_FAILED: return "UPGD_ST_WEBUI_FAILED";
    case UPGD_ST_SYSFW_SENDING: return "UPGD_ST_SYSFW_SENDING";
    case UPGD_ST_SYSFW_REBOOTING: return "UPGD_ST_SYSFW_REBOOTING";
    case UPGD_ST_SYSFW_FAILED: return "UPGD_ST_SYSFW_FAILED";
    case UPGD_ST_DONE: return "UPGD_ST_DONE";
    case UPGD_ST_VERSION_UNCHANGED: return "UPGD_ST_VERSION_UNCHANGED";
    case UPGD_ST_SAME_VERSION: return "UPGD_ST_SAME_VERSION";
    default: return CgiResultName(status);
    }
}
