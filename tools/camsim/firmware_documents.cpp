// SPDX-License-Identifier: GPL-3.0-or-later
#include "firmware_documents.h"

#include "sim_camera.h"

namespace camsim {

std::string BuildFirmwareDocument(const FirmwareServerOptions& options, const std::string& version)
{
    // Without a fixed latest, each asked version is offered the one after it.
    const std::string latest = options.latest.empty() ? NextVersion(version) : options.latest;
    const auto key = [&](const char* name) {
        return options.bareKeys ? std::string(name) : "\"" + std::string(name) + "\"";
    };
    // E.g. version "1.2.3" with latest "1.2.4" and quoted keys gives {"name": "1.2.4",
    // "download_server": "...", "download_file": "/firmware/1.2.3/1.2.4.bin"}.
    return "{" + key("name") + ": \"" + latest + "\", " + key("download_server") + ": \"" + options.downloadServer +
           "\", " + key("download_file") + ": \"/firmware/" + version + "/" + latest + ".bin\"}";
}

WebAnswer AnswerFirmwareRequest(const FirmwareServerOptions& options, const HttpRequest& request)
{
    WebAnswer answer;
    const std::string prefix = "firmware/";
    const std::string suffix = "/cn";
    const std::string& path = request.path;
    // path carries no leading '/'. The size test demands a non-empty version, so "firmware//cn"
    // gets a 404.
    if (request.method != "GET" || path.rfind(prefix, 0) != 0 || path.size() <= prefix.size() + suffix.size() ||
        path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0) {
        answer.status = 404;
        answer.body = "Not Found\r\n";
        return answer;
    }
    // Decoded before the lookup, so "1%2E2" finds a document stored under "1.2".
    const std::string version =
        PercentDecode(path.substr(prefix.size(), path.size() - prefix.size() - suffix.size()));
    const auto found = options.documents.find(version);
    // A fixed document for the exact version wins over a built one.
    answer.body = found != options.documents.end() ? found->second : BuildFirmwareDocument(options, version);
    return answer;
}

}  // namespace camsim
