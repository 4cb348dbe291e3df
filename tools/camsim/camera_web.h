// SPDX-License-Identifier: GPL-3.0-or-later
// What the simulated cameras' CGI programs answer, without sockets: status,
// account checks, uploads and the camera download request, and the restart
// that follows an accepted upgrade.
#pragma once

#include <cstddef>
#include <string>

#include "camera_list.h"
#include "http_request.h"
#include "support/clock.h"
#include "web_reply.h"

namespace camsim {

class CameraWeb {
public:
    CameraWeb(CameraList& cameras, IClock& clock) : m_cameras(cameras), m_clock(clock) {}

    // GET requests of camera i.
    WebAnswer HandleGet(size_t camera, const HttpRequest& request);
    // An upload to camera i, after its whole body was read.
    WebAnswer FinishUpload(size_t camera, const HttpRequest& request, UploadRecord record);

    // True while camera i restarts: its web server is silent.
    bool Restarting(size_t camera);
    // Ends restarts whose time has passed (the camera then reports its new
    // version). Returns true when camera i's state changed.
    bool EndRestartIfDue(size_t camera);
    HttpMisbehaviour Misbehaviour(size_t camera);
    uint32_t SlowMs(size_t camera);

    static bool IsUploadCgi(const std::string& path);

private:
    // Counts a failure when the query's account is not the camera's.
    bool AccountMatches(SimCamera& camera, const HttpRequest& request);
    void BeginRestart(SimCamera& camera, const std::string& versionAfter);

    CameraList& m_cameras;
    IClock& m_clock;
};

}  // namespace camsim
