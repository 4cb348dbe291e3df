// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/upgrade/upgrade_status_text.h"

#include "cgi/upgrade_types.h"
#include "gui/pages/catalogue_text.h"
#include "res/string_table.h"

using vistrel::CatalogueText;

namespace {

// Catalogue indices (resource identifier - 101).
constexpr int TEXT_AUTH_FAILED = 23;       // 124
constexpr int TEXT_NO_CONNECTION = 68;     // 169
constexpr int TEXT_WEBUI_SENDING = 69;     // 170
constexpr int TEXT_WEBUI_REBOOTING = 70;   // 171
constexpr int TEXT_WEBUI_FAILED = 71;      // 172
constexpr int TEXT_SYSFW_SENDING = 72;     // 173
constexpr int TEXT_SYSFW_REBOOTING = 73;   // 174
constexpr int TEXT_SYSFW_FAILED = 74;      // 175
constexpr int TEXT_DONE = 75;              // 176
constexpr int TEXT_OTHER = 76;             // 177
constexpr int TEXT_CONNECTED = 83;         // 184
constexpr int TEXT_CURRENT_VER = 84;       // 185
constexpr int TEXT_LATEST_VER = 85;        // 186
constexpr int TEXT_SERVER_FAILED = 86;     // 187
constexpr int TEXT_BEGIN = 87;             // 188
constexpr int TEXT_CANCELLED = 88;         // 189

// The counter follows the catalogue text with nothing between them: n = 12 gives the text, then
// "12".
QString WithCount(int index, int n)
{
    return CatalogueText(index) + QString::number(n);
}

// QString::replace swaps every "%s" in the text for the value, read as UTF-8; a text without "%s"
// comes back unchanged.
QString Filled(int index, const std::string& value)
{
    return CatalogueText(index).replace(QStringLiteral("%s"), QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
}

// The catalogue text, one blank, then the value read as UTF-8.
QString WithText(int index, const std::string& value)
{
    return CatalogueText(index) + QLatin1Char(' ') + QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

}  // namespace

// The sending and rebooting steps of both stages, the ones that report a running seconds counter.
bool IsCountedStatus(int status)
{
    return status == UPGD_ST_WEBUI_SENDING || status == UPGD_ST_WEBUI_REBOOTING || status == UPGD_ST_SYSFW_SENDING ||
           status == UPGD_ST_SYSFW_REBOOTING;
}

bool KeepsWatching(UpgradeWindow window, int status)
{
    // Begin and the counted statuses keep both windows watching; any status not listed here
    // (failures, done, cancelled, unchanged version) ends the watch.
    if (status == UPGD_ST_BEGIN || IsCountedStatus(status))
        return true;
    // Only the Smart page goes on through the connection and version steps that come before
    // sending.
    return window == UpgradeWindow::Smart &&
           (status == UPGD_ST_CONNECTED || status == UPGD_ST_CURRENT_VER || status == UPGD_ST_LATEST_VER);
}

QString UpgradeStatusText(UpgradeWindow window, int status, int n, const std::string& sysVer,
                          const std::string& latestVer, const std::string& httpStatus)
{
    const bool smart = window == UpgradeWindow::Smart;
    // Statuses that both windows show; only begin differs, and it is empty for the manual dialog.
    switch (status) {
    case UPGD_ST_BEGIN: return smart ? CatalogueText(TEXT_BEGIN) : QString();
    case CGI_RET_AUTH_FAILED: return CatalogueText(TEXT_AUTH_FAILED);
    case CGI_RET_CONNECT_FAILED:
    // A connection still in progress and a failed one show the same text.
    case CGI_RET_CONNECTING: return CatalogueText(TEXT_NO_CONNECTION);
    case UPGD_ST_WEBUI_SENDING: return WithCount(TEXT_WEBUI_SENDING, n);
    case UPGD_ST_WEBUI_REBOOTING: return WithCount(TEXT_WEBUI_REBOOTING, n);
    case UPGD_ST_WEBUI_FAILED: return CatalogueText(TEXT_WEBUI_FAILED);
    case UPGD_ST_SYSFW_SENDING: return WithCount(TEXT_SYSFW_SENDING, n);
    case UPGD_ST_SYSFW_REBOOTING: return WithCount(TEXT_SYSFW_REBOOTING, n);
    case UPGD_ST_SYSFW_FAILED: return CatalogueText(TEXT_SYSFW_FAILED);
    case UPGD_ST_DONE: return CatalogueText(TEXT_DONE);
    case UPGD_ST_VERSION_UNCHANGED: return WithText(TEXT_VERSION_UNCHANGED, sysVer);
    case UPGD_ST_SAME_VERSION: return Filled(TEXT_SAME_VERSION, sysVer);
    case CGI_RET_NO_VERSION: return CatalogueText(TEXT_NO_VERSION);
    case CGI_RET_HTTP_STATUS:
        // Without a status line the HTTP case falls through to the generic line below.
        if (!httpStatus.empty())
            return Filled(TEXT_HTTP_STATUS, httpStatus);
        break;
    default: break;
    }
    // These statuses are only named on the Smart page; the manual dialog shows them through the
    // generic line.
    if (smart) {
        switch (status) {
        case UPGD_ST_CONNECTED: return CatalogueText(TEXT_CONNECTED);
        case UPGD_ST_CANCELLED: return CatalogueText(TEXT_CANCELLED);
        case UPGD_ST_CURRENT_VER: return WithText(TEXT_CURRENT_VER, sysVer);
        case UPGD_ST_SERVER_FAILED: return CatalogueText(TEXT_SERVER_FAILED);
        case UPGD_ST_LATEST_VER: return WithText(TEXT_LATEST_VER, latestVer);
        default: break;
        }
    }
    // Fallback for any other code: status 42 gives the catalogue's text, then " = 42".
    return QStringLiteral("%1 = %2").arg(CatalogueText(TEXT_OTHER)).arg(status);
}
