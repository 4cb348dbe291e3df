// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch_job.h"

#include <chrono>
#include <system_error>
#include <vector>

#include "cgi/cgi_url.h"
#include "cgi/http_text.h"
#include "discovery/device_record.h"
#include "support/utf8_text.h"

namespace {

constexpr int kVersionTimeout = 5;
// How often the job's thread looks whether the engine has ended, in real time.
constexpr std::chrono::milliseconds kEnginePoll{20};

CameraConnInfo Connection(const BatchSettings& settings, const BatchCamera& camera)
{
    CameraConnInfo conn = settings.account;
    PutConnText(conn.szHost, camera.host);  // checked when the list was read
    conn.nPort = camera.port;
    PutConnText(conn.szMac, camera.mac);  // shown only; a MAC that does not fit stays empty
    conn.nDhcp = camera.dhcp ? 1 : 0;
    return conn;
}

}  // namespace

BatchJob::BatchJob(BatchCamera camera, const BatchSettings& settings, ProgressPrinter& printer, IClock& clock,
                   WakeFlag& ended)
    : m_listedAddress(CameraAddress(camera)),
      m_settings(settings),
      m_printer(printer),
      m_clock(clock),
      m_ended(ended),
      m_engine(settings.serverBase, clock),
      m_camera(std::move(camera))
{
    m_result.camera = m_camera;
}

BatchJob::~BatchJob()
{
    if (m_thread.joinable()) {
        Stop();
        Join();
    }
}

bool BatchJob::Start()
{
    {
        std::lock_guard lock(m_lock);
        m_result.end = JobEnd::Ended;
    }
    Report(UPGD_ST_BEGIN);
    try {
        m_thread = std::thread(&BatchJob::Run, this);
    } catch (const std::system_error&) {
        std::lock_guard lock(m_lock);
        m_result.note = "cannot start a thread for this camera";
        m_result.status = CGI_RET_FAILED;
        m_bDone = true;
        return false;
    }
    return true;
}

void BatchJob::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void BatchJob::Run()
{
    UpgradeTaskInfo task = m_settings.task;
    std::string version(ConnText(task.szVersion));
    if (task.nMode == UPGD_MODE_SMART && !version.empty() && !SameFamilyAs(version))
        return;
    if (version.empty())
        version = m_camera.version;
    if (task.nMode == UPGD_MODE_SMART && version.empty()) {
        int code = CGI_RET_FAILED;
        if (!ReadVersion(version, code)) {
            Report(code);
            Finish(code);
            return;
        }
    }
    PutConnText(task.szVersion, version);  // every source was checked to fit
    m_engine.SetConnInfo(Connection(m_settings, m_camera));
    m_engine.SetTaskInfo(task);
    m_engine.nStatus = UPGD_ST_BEGIN;
    if (!m_settings.force)
        m_engine.SetConfirm(&BatchJob::Decline, &m_engine);
    m_engine.SetStatusObserver(&BatchJob::OnStatus, this);
    m_engine.ClearAbort();
    if (m_bStopAsked) {
        Finish(UPGD_ST_BEGIN);
        return;
    }
    if (!m_engine.InitUpgradeThread()) {
        {
            std::lock_guard lock(m_lock);
            m_result.note = "cannot start the upgrade thread for this camera";
        }
        Report(CGI_RET_FAILED);
        Finish(CGI_RET_FAILED);
        return;
    }
    {
        // From here on MoveTo may change the camera's address.
        std::lock_guard lock(m_lock);
        m_bEngineStarted = true;
    }
    // A stop asked for before the engine started found nothing to abort.
    while (!m_engine.IsWorkerDone()) {
        if (m_bStopAsked)
            m_engine.AbortWork();
        m_wake.WaitFor(kEnginePoll);
    }
    m_engine.ReleaseUpgradeThread();
    Finish(m_engine.nStatus);
}

bool BatchJob::SameFamilyAs(const std::string& version)
{
    // The batch read every camera's version before it started; this camera
    // may have answered only now, or changed meanwhile: firmware of another
    // family must never be offered to it.
    std::string reported;
    int code = CGI_RET_FAILED;
    if (!ReadVersion(reported, code)) {
        Report(code);
        Finish(code);
        return false;
    }
    if (ClassifyFamily(reported) == ClassifyFamily(version))
        return true;
    {
        std::lock_guard lock(m_lock);
        m_result.note = "the camera reports version " + vistrel::PrintableText(reported) +
                        ", of another family than --version " + vistrel::PrintableText(version) +
                        "; nothing was sent";
    }
    Report(CGI_RET_FAILED);
    Finish(CGI_RET_FAILED);
    return false;
}

bool BatchJob::ReadVersion(std::string& version, int& code)
{
    const std::string url = cgi::CameraCgiUrl(Connection(m_settings, m_camera), "get_status.cgi", false);
    std::string reported;
    code = m_versionReader.ReadSysVer(url.c_str(), kVersionTimeout, reported);
    UpgradeTaskInfo probe{};
    if (code == CGI_RET_OK && !PutConnText(probe.szVersion, reported))
        code = CGI_RET_NO_VERSION;  // longer than any version the server is asked about
    if (code != CGI_RET_OK) {
        std::lock_guard lock(m_lock);
        m_result.httpStatus = m_versionReader.Sock().HttpStatusText();
        if (code == CGI_RET_NO_VERSION)
            m_result.note = "the camera reported no usable version (sys_ver); give --version";
        return false;
    }
    version = reported;
    std::lock_guard lock(m_lock);
    m_result.oldVersion = reported;
    return true;
}

void BatchJob::Report(int32_t status)
{
    std::lock_guard lock(m_lock);
    if (m_result.end == JobEnd::Stopped || (m_bPrinted && status == m_result.status))
        return;
    m_bPrinted = true;
    m_result.status = status;
    if (m_bEngineStarted && status != UPGD_ST_BEGIN && m_result.oldVersion.empty())
        m_result.oldVersion = m_engine.GetSysVer();
    std::string version;
    if (status == UPGD_ST_CURRENT_VER)
        version = m_engine.GetSysVer();
    else if (status == UPGD_ST_LATEST_VER)
        version = m_engine.GetLatestVer();
    // A new phase starts its counter again.
    m_printer.Status(m_camera, status, 0, version);
}

void BatchJob::Finish(int32_t status)
{
    {
        std::lock_guard lock(m_lock);
        if (m_result.end != JobEnd::Stopped)
            m_result.status = status;
        if (status == UPGD_ST_DONE || status == UPGD_ST_VERSION_UNCHANGED || status == UPGD_ST_SAME_VERSION)
            m_result.newVersion = m_engine.GetSysVer();
        if (status == CGI_RET_HTTP_STATUS && m_result.httpStatus.empty())
            m_result.httpStatus = m_engine.GetHttpStatus();
        m_bDone = true;
    }
    m_ended.Raise();
}

void BatchJob::Tick()
{
    std::lock_guard lock(m_lock);
    if (!m_bEngineStarted || m_bDone || m_result.end == JobEnd::Stopped)
        return;
    const int32_t seconds = m_engine.AddProgressTick();
    if (IsCountedStatus(m_result.status) && seconds % PROGRESS_REPEAT_SECONDS == 0)
        m_printer.Status(m_camera, m_result.status, seconds, "");
}

void BatchJob::Stop()
{
    {
        std::lock_guard lock(m_lock);
        if (!m_bDone && m_result.end == JobEnd::Ended)
            m_result.end = JobEnd::Stopped;
    }
    m_bStopAsked = true;
    m_versionReader.Sock().Abort();
    m_engine.AbortWork();
    m_wake.Raise();
}

void BatchJob::MoveTo(const std::string& host, int port)
{
    std::lock_guard lock(m_lock);
    if (!m_bEngineStarted || m_bDone || m_result.end == JobEnd::Stopped ||
        (host == m_camera.host && port == m_camera.port))
        return;
    BatchCamera moved = m_camera;
    moved.host = host;
    moved.port = port;
    // An address the engine's field cannot hold whole would be another camera.
    CameraConnInfo probe{};
    if (port < 1 || port > 65535 || host.empty() || !PutConnText(probe.szHost, host))
        return;
    // The engine copies the whole record under its own lock, and its worker
    // takes a copy of it under the same lock for every URL it builds.
    m_engine.SetConnInfo(Connection(m_settings, moved));
    m_printer.Moved(m_camera, moved);
    m_camera = moved;
    m_result.camera = moved;
    m_result.movedFrom = CameraAddress(moved) == m_listedAddress ? std::string() : m_listedAddress;
}

JobResult BatchJob::Result()
{
    std::lock_guard lock(m_lock);
    JobResult result = m_result;
    if (result.oldVersion.empty())
        result.oldVersion = m_camera.version;
    return result;
}

void BatchJob::OnStatus(int32_t status, void* user)
{
    static_cast<BatchJob*>(user)->Report(status);
}

// Without anyone to ask, an upgrade to the version the camera already has is
// declined unless --force was given.
void BatchJob::Decline(void* engine)
{
    static_cast<CUpgradeHandle*>(engine)->AnswerConfirmation(false);
}
