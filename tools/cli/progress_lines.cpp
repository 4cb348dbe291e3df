// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress_lines.h"

#include <ctime>
#include <sstream>

#include "cgi/upgrade_types.h"
#include "support/utf8_text.h"

namespace {

// The buffer is large enough for the two formats used here, for example 2024-05-01T12:00:00+0200,
// which is 24 characters; localtime_r is used because the printer is called from several threads.
std::string LocalTime(const char* format)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[40];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

}  // namespace

bool IsCountedStatus(int32_t status)
{
    return status == UPGD_ST_WEBUI_SENDING || status == UPGD_ST_WEBUI_REBOOTING ||
           status == UPGD_ST_SYSFW_SENDING || status == UPGD_ST_SYSFW_REBOOTING;
}

void ProgressPrinter::Status(const BatchCamera& camera, int32_t status, int32_t seconds, const std::string& version)
{
    const char* name = UpgradeStatusName(status);
    // Only these two statuses carry a version, and the JSON key they take depends on which of the
    // two it is.
    const bool versionShown = status == UPGD_ST_CURRENT_VER || status == UPGD_ST_LATEST_VER;
    std::ostringstream line;
    if (m_format == ProgressFormat::Json) {
        // A JSON line always has event, time, camera, status and name; a status without a known
        // name gets an empty name in JSON and the word status in text.
        line << "{\"event\": \"status\", \"time\": " << vistrel::JsonQuoted(LocalTime("%Y-%m-%dT%H:%M:%S%z"))
             << ", \"camera\": " << vistrel::JsonQuoted(CameraAddress(camera)) << ", \"status\": " << status
             << ", \"name\": " << vistrel::JsonQuoted(name ? name : "");
        if (versionShown)
            line << (status == UPGD_ST_CURRENT_VER ? ", \"current_version\": " : ", \"latest_version\": ")
                 << vistrel::JsonQuoted(version);
        // The seconds counter is printed only for statuses whose count moves on; for the others it
        // would be a number that stands still.
        if (IsCountedStatus(status))
            line << ", \"seconds\": " << seconds;
        line << "}\n";
    } else {
        // The Single format is the plain line with no camera address; Batch puts the address in
        // front, so that the lines of cameras upgraded in parallel can be told apart.
        line << LocalTime("%Y-%m-%d %H:%M:%S: ");
        if (m_format == ProgressFormat::Batch)
            line << vistrel::PrintableText(CameraAddress(camera)) << ": ";
        line << (name ? name : "status") << " (" << status << ")";
        if (versionShown)
            line << ' ' << vistrel::PrintableText(version);
        if (IsCountedStatus(status))
            line << ' ' << seconds;
        line << '\n';
    }
    Write(line.str());
}

void ProgressPrinter::Moved(const BatchCamera& from, const BatchCamera& to)
{
    std::ostringstream line;
    if (m_format == ProgressFormat::Json) {
        // Besides the old and new address as text, the JSON line gives the new host and port as
        // separate fields for scripts.
        line << "{\"event\": \"moved\", \"time\": " << vistrel::JsonQuoted(LocalTime("%Y-%m-%dT%H:%M:%S%z"))
             << ", \"camera\": " << vistrel::JsonQuoted(CameraAddress(from))
             << ", \"to\": " << vistrel::JsonQuoted(CameraAddress(to)) << ", \"ip\": " << vistrel::JsonQuoted(to.host)
             << ", \"port\": " << to.port << "}\n";
    } else {
        line << LocalTime("%Y-%m-%d %H:%M:%S: ");
        // Lines after this one carry the new address.
        if (m_format == ProgressFormat::Batch)
            line << vistrel::PrintableText(CameraAddress(from)) << ": ";
        line << "camera moved: " << vistrel::PrintableText(CameraAddress(from)) << " -> "
             << vistrel::PrintableText(CameraAddress(to)) << '\n';
    }
    Write(line.str());
}

void ProgressPrinter::Write(const std::string& text)
{
    // Each call writes a whole line under the lock and flushes at once, so lines from parallel
    // upgrade threads never interleave and show up as they happen.
    std::lock_guard lock(m_lock);
    m_out << text;
    m_out.flush();
}
