// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch_summary.h"

#include <algorithm>
#include <array>

#include "support/utf8_text.h"

namespace {

// One explanation per status, grouped by the phase the job stopped in; any code not listed here is
// passed on to CgiResultMeaning.
const char* StatusMeaning(int32_t status)
{
    switch (status) {
    case UPGD_ST_DONE: return "upgraded: the camera is back with the new version";
    case UPGD_ST_CANCELLED: return "the camera already has that version (--force upgrades anyway)";
    case UPGD_ST_SERVER_FAILED: return "the firmware-information server gave no usable answer";
    case UPGD_ST_WEBUI_FAILED: return "the web UI firmware upload failed";
    case UPGD_ST_SYSFW_FAILED: return "the system firmware was not taken by the camera";
    // All of these statuses fall before the first byte of firmware.
    case UPGD_ST_BEGIN:
    case UPGD_ST_CONNECTED:
    case UPGD_ST_CURRENT_VER:
    case UPGD_ST_LATEST_VER: return "ended before any firmware was sent";
    case UPGD_ST_WEBUI_SENDING:
    case UPGD_ST_SYSFW_SENDING: return "ended while the firmware was being sent";
    case UPGD_ST_WEBUI_REBOOTING:
    case UPGD_ST_SYSFW_REBOOTING: return "ended while the camera restarted";
    case CGI_RET_NO_VERSION: return "the camera's status has no firmware version";
    default: return CgiResultMeaning(status);
    }
}

// From the first byte of firmware sent until the camera is back, cutting the
// power can leave the camera without a working firmware.
bool IsWritingFirmware(int32_t status)
{
    // Covers both the sending and the restarting phase of both the web UI and the system firmware.
    return status == UPGD_ST_WEBUI_SENDING || status == UPGD_ST_WEBUI_REBOOTING ||
           status == UPGD_ST_SYSFW_SENDING || status == UPGD_ST_SYSFW_REBOOTING;
}

// Columns line up by characters, not bytes: names may be UTF-8.
size_t Width(const std::string& text)
{
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string OrDash(const std::string& text)
{
    return text.empty() ? "-" : vistrel::PrintableText(text);
}

}  // namespace

std::string ResultName(const JobResult& result)
{
    // A job that never started is named this way whatever its status field holds.
    if (result.end == JobEnd::NotStarted)
        return "not started";
    const char* name = UpgradeStatusName(result.status);
    // A status without a name shows as "status" followed by its number in parentheses.
    return std::string(name ? name : "status") + " (" + std::to_string(result.status) + ")";
}

namespace {

// The order of the checks decides what is shown: a note comes before everything else, and a stop
// while firmware was being written comes before a plain stop. A stopped job that reached
// UPGD_ST_DONE falls through to the usual meaning of its status.
std::string MeaningOfEnd(const JobResult& result)
{
    if (result.end == JobEnd::NotStarted)
        return "stopped before its turn";
    if (!result.note.empty())
        return result.note;
    if (result.end == JobEnd::Stopped && IsWritingFirmware(result.status))
        return "stopped while the camera was writing its firmware: do not power it off; check it with `status` in a "
               "minute";
    if (result.end == JobEnd::Stopped && result.status != UPGD_ST_DONE)
        return "stopped here by the user";
    if (result.status == UPGD_ST_SAME_VERSION)
        return "the camera restarted with the same version " + vistrel::PrintableText(result.newVersion) +
               "; if the file holds another version, the camera did not take it";
    // UPGD_ST_VERSION_UNCHANGED is told apart by whether the new version equals the old one or is
    // a different, unexpected one.
    if (result.status == UPGD_ST_VERSION_UNCHANGED && result.newVersion == result.oldVersion)
        return "the camera restarted but still reports version " + vistrel::PrintableText(result.newVersion);
    if (result.status == UPGD_ST_VERSION_UNCHANGED)
        return "the camera restarted with version " + vistrel::PrintableText(result.newVersion) +
               ", not the one the firmware server offered";
    // The meaning includes the HTTP status text stored for the job, such as "404 Not Found".
    if (result.status == CGI_RET_HTTP_STATUS)
        return vistrel::PrintableText(CgiResultMeaning(result.status, result.httpStatus));
    return StatusMeaning(result.status);
}

}  // namespace

std::string ResultMeaning(const JobResult& result)
{
    std::string meaning = MeaningOfEnd(result);
    // The move is appended to every meaning, a note included.
    if (!result.movedFrom.empty())
        meaning += " (moved from " + vistrel::PrintableText(result.movedFrom) + ")";
    return meaning;
}

void PrintSummaryTable(std::ostream& out, const std::vector<JobResult>& results)
{
    using Row = std::array<std::string, 4>;
    std::vector<Row> rows = {{"camera", "old version", "new version", "result"}};
    for (const JobResult& result : results)
        rows.push_back({CameraLabel(result.camera), OrDash(result.oldVersion), OrDash(result.newVersion),
                        ResultName(result) + ": " + ResultMeaning(result)});
    // Only the first three columns are measured, because the result column comes last and is left
    // unpadded.
    std::array<size_t, 3> widths{};
    for (const Row& row : rows) {
        for (size_t column = 0; column < widths.size(); ++column)
            widths[column] = std::max(widths[column], Width(row[column]));
    }
    // The whole table is built first and written at once; the leading newline sets it apart from
    // the progress lines above.
    std::string text = "\n";
    for (const Row& row : rows) {
        for (size_t column = 0; column < widths.size(); ++column)
            text += row[column] + std::string(widths[column] - Width(row[column]) + 2, ' ');
        text += row[3] + '\n';
    }
    out << text;
    out.flush();
}

void PrintSummaryJson(std::ostream& out, const std::vector<JobResult>& results, bool stopped)
{
    using vistrel::JsonQuoted;
    std::string text = "{\"event\": \"summary\", \"stopped\": ";
    text += stopped ? "true" : "false";
    text += ", \"cameras\": [";
    const char* separator = "";
    for (const JobResult& r : results) {
        // The name is null for a job that never started or for a status without a name; the
        // "result" field then falls back to ResultName.
        const char* name = r.end == JobEnd::NotStarted ? nullptr : UpgradeStatusName(r.status);
        text += separator;
        // moved_from and status become JSON null when they are empty or when the job did not
        // start, whereas an empty name, MAC or version stays an empty quoted string.
        text += "{\"camera\": " + JsonQuoted(CameraAddress(r.camera)) + ", \"ip\": " + JsonQuoted(r.camera.host) +
                ", \"port\": " + std::to_string(r.camera.port) + ", \"moved_from\": " +
                (r.movedFrom.empty() ? std::string("null") : JsonQuoted(r.movedFrom)) + ", \"name\": " + JsonQuoted(r.camera.name) +
                ", \"mac\": " + JsonQuoted(r.camera.mac) + ", \"old_version\": " + JsonQuoted(r.oldVersion) +
                ", \"new_version\": " + JsonQuoted(r.newVersion) + ", \"upgraded\": " +
                (IsUpgraded(r) ? "true" : "false") + ", \"started\": " +
                (r.end == JobEnd::NotStarted ? "false" : "true") + ", \"stopped\": " +
                (r.end == JobEnd::Stopped ? "true" : "false") + ", \"status\": " +
                (r.end == JobEnd::NotStarted ? std::string("null") : std::to_string(r.status)) +
                ", \"result\": " + JsonQuoted(name ? name : ResultName(r)) +
                ", \"meaning\": " + JsonQuoted(ResultMeaning(r)) + "}";
        // The separator is empty before the first camera, so the array never gets a leading comma.
        separator = ", ";
    }
    text += "]}\n";
    out << text;
    out.flush();
}
