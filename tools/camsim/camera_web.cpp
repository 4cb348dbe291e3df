// SPDX-License-Identifier: GPL-3.0-or-later
#include "camera_web.h"

#include <cstdio>

namespace camsim {

namespace {

// Bodies are JavaScript assignments ending in CRLF, sent with status 200.
const char* const kAuthFailed = "var result=\"Auth Failed\";\r\n";
const char* const kOk = "var result=\"ok\";\r\n";
const char* const kFailed = "var result=\"failed\";\r\n";

WebAnswer Answer(std::string body, int status = 200)
{
    WebAnswer answer;
    answer.status = status;
    answer.body = std::move(body);
    return answer;
}

// Compact answers a single line: sys_ver when the camera reports its version, otherwise alias. The
// full body puts sys_ver first only when reportsVersion is set.
std::string StatusBody(const SimCamera& camera, bool big)
{
    const DeviceRecord& r = camera.record;
    const std::string version = "var sys_ver='" + std::string(FieldText(r.szVersion)) + "';\r\n";
    if (camera.httpMisbehave == HttpMisbehaviour::Compact)
        return camera.reportsVersion ? version : "var alias='" + std::string(FieldText(r.szName)) + "';\r\n";
    std::string body = camera.reportsVersion ? version : std::string();
    body += "var app_version='" + std::string(FieldText(r.szVersion)) + "';\r\n";
    body += "var alias='" + std::string(FieldText(r.szName)) + "';\r\n";
    body += "var deviceid='" + std::string(FieldText(r.szUID)) + "';\r\n";
    body += "var mac='" + MacText(r) + "';\r\n";
    body += "var oem_id=vistrel;\r\n";
    // With big set, numbered pad lines of fixed length are added until the body reaches
    // BIG_HTTP_BODY_SIZE, so it ends at that size or less than one line past it.
    for (int i = 0; big && body.size() < BIG_HTTP_BODY_SIZE; ++i) {
        char line[64];
        // %05d keeps every pad line the same length up to 99999 lines, well inside the 64-byte
        // buffer.
        std::snprintf(line, sizeof line, "var pad%05d='................................';\r\n", i);
        body += line;
    }
    return body;
}

}  // namespace

bool CameraWeb::IsUploadCgi(const std::string& path)
{
    return path == "upgrade_firmware.cgi" || path == "upgrade_htmls.cgi";
}

// All four query values must match; a request that gives only user/pwd or only loginuse/loginpas
// fails and is counted.
bool CameraWeb::AccountMatches(SimCamera& camera, const HttpRequest& request)
{
    const std::string account(FieldText(camera.record.szAccount));
    const std::string password(FieldText(camera.record.szPassword));
    // Both spellings are checked, so a client that mangles one of them is caught.
    const bool ok = request.Query("user") == account && request.Query("pwd") == password &&
                    request.Query("loginuse") == account && request.Query("loginpas") == password;
    if (!ok)
        ++camera.authFailures;
    return ok;
}

// EndRestartIfDue measures restartMs from this tick; each restart adds one to restarts.
void CameraWeb::BeginRestart(SimCamera& camera, const std::string& versionAfter)
{
    camera.restarting = true;
    camera.restartStart = m_clock.TickCount();
    camera.versionAfterRestart = versionAfter;
    ++camera.restarts;
}

WebAnswer CameraWeb::HandleGet(size_t index, const HttpRequest& request)
{
    // The whole request is handled under the list's lock, so discovery and other servers never see
    // a half-updated camera.
    return m_cameras.Locked([&](std::vector<SimCamera>& cameras) {
        SimCamera& camera = cameras[index];
        // Status requests are counted before the httpStatus check, so requests answered with an
        // error page are counted too.
        if (request.path == "get_status.cgi")
            ++camera.statusRequests;
        if (camera.httpStatus != 0)
            return Answer(ErrorPage(camera.httpStatus), camera.httpStatus);
        if (request.path == "get_status.cgi") {
            if (!AccountMatches(camera, request))
                return Answer(kAuthFailed);
            return Answer(StatusBody(camera, camera.httpMisbehave == HttpMisbehaviour::BigBody));
        }
        if (request.path == "auto_download_file.cgi") {
            if (!AccountMatches(camera, request))
                return Answer(kAuthFailed);
            // Once the account matches, the request is recorded even when server or file is empty
            // and the answer is failed.
            DownloadRecord download{request.Query("server"), request.Query("port"), request.Query("file"),
                                    request.Query("type"), request.target};
            const bool usable = !download.server.empty() && !download.file.empty();
            camera.downloads.push_back(std::move(download));
            if (!usable)
                return Answer(kFailed);
            // Example: with newVersion empty, the version after the restart is NextVersion of the
            // current szVersion.
            const std::string version = camera.newVersion.empty() ? NextVersion(FieldText(camera.record.szVersion))
                                                                  : camera.newVersion;
            BeginRestart(camera, version);
            return Answer(kOk);
        }
        return Answer("Not Found\r\n", 404);
    });
}

WebAnswer CameraWeb::FinishUpload(size_t index, const HttpRequest& request, UploadRecord record)
{
    return m_cameras.Locked([&](std::vector<SimCamera>& cameras) {
        SimCamera& camera = cameras[index];
        // The upload is recorded before any check, so refused and unauthorised uploads still
        // appear in uploads.
        record.cgi = request.path;
        record.head = request.head;
        const bool accepted = record.wellFormed && record.fileSize > 0;
        const bool system = request.path == "upgrade_firmware.cgi";
        camera.uploads.push_back(std::move(record));
        if (camera.httpStatus != 0)
            return Answer(ErrorPage(camera.httpStatus), camera.httpStatus);
        if (!AccountMatches(camera, request))
            return Answer(kAuthFailed);
        if (!accepted)
            return Answer(kFailed);
        // Only upgrade_firmware.cgi changes the version; an accepted upgrade_htmls.cgi upload
        // restarts the camera with its version unchanged.
        std::string version(FieldText(camera.record.szVersion));
        if (system)
            version = camera.newVersion.empty() ? NextVersion(version) : camera.newVersion;
        BeginRestart(camera, version);
        return Answer(kOk);
    });
}

bool CameraWeb::Restarting(size_t index)
{
    return m_cameras.Locked([&](std::vector<SimCamera>& cameras) { return cameras[index].restarting; });
}

bool CameraWeb::EndRestartIfDue(size_t index)
{
    // The tick is read before the lock is taken; the unsigned subtraction stays right across
    // wraparound, for example start 0xFFFFFF00 and now 0x100 give 0x200 elapsed. With
    // RESTART_NEVER the camera keeps restarting.
    const uint32_t now = m_clock.TickCount();
    return m_cameras.Locked([&](std::vector<SimCamera>& cameras) {
        SimCamera& camera = cameras[index];
        if (!camera.restarting || camera.restartMs == RESTART_NEVER || now - camera.restartStart < camera.restartMs)
            return false;
        camera.restarting = false;
        PutFieldText(camera.record.szVersion, camera.versionAfterRestart);
        // Discovery reports the new address from now on, and the web server listens there.
        if (!camera.newIp.empty())
            PutFieldText(camera.record.szIP, camera.newIp);
        return true;
    });
}

HttpMisbehaviour CameraWeb::Misbehaviour(size_t index)
{
    return m_cameras.Locked([&](std::vector<SimCamera>& cameras) { return cameras[index].httpMisbehave; });
}

uint32_t CameraWeb::SlowMs(size_t index)
{
    return m_cameras.Locked([&](std::vector<SimCamera>& cameras) { return cameras[index].slowMs; });
}

}  // namespace camsim
