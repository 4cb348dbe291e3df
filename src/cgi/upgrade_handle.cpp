// SPDX-License-Identifier: GPL-3.0-or-later
#include "cgi/upgrade_handle.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "cgi/cgi_url.h"
#include "cgi/http_text.h"
#include "cgi/json_handle.h"
#include "support/trace.h"

namespace {

// Runs one upgrade job on a worker thread and reports it through nStatus, m_nProgress and a few
// texts. ProcessUpgrade reads the camera's version and, in smart mode, fetches the
// firmware-information document and may ask the user. It then uploads the system firmware or has
// the camera download it, uploads the web pages, waits for the restart, polls the camera until it
// answers and compares versions. Every wait checks m_bStopWork. Callers set the records, call
// ClearAbort and InitUpgradeThread, poll IsWorkerDone and call ReleaseUpgradeThread before the
// next job.
constexpr int kDefaultTimeout = 5;
constexpr int kDownloadRequestTimeout = 50;
constexpr uint32_t kBeginSteps = 20;           // 1 s
constexpr uint32_t kSmartPhaseSteps = 40;      // 2 s
constexpr uint32_t kLatestVersionMs = 2000;
constexpr uint32_t kCancelMs = 1000;
constexpr uint32_t kSystemRestartSteps = 900;  // 45 s
constexpr uint32_t kWebUiRestartSteps = 1000;  // 50 s
constexpr int kCameraDownloadPort = 80;
constexpr int kNoAnswer = 0;
constexpr int kProceed = 1;
constexpr int kDecline = 2;

}  // namespace

CUpgradeHandle::CUpgradeHandle(std::string serverBase, IClock& clock)
    : m_strServerBase(std::move(serverBase)), m_clock(clock)
{
    std::memset(m_tasks, 0, sizeof m_tasks);
    std::memset(m_docBuffer, 0, sizeof m_docBuffer);
}

CUpgradeHandle::~CUpgradeHandle()
{
    // The abort comes first: ReleaseUpgradeThread alone would wait for a running request to reach
    // its timeout.
    if (m_hWorker.joinable()) {
        AbortWork();
        ReleaseUpgradeThread();
    }
}

void CUpgradeHandle::SetConnInfo(const CameraConnInfo& conn)
{
    std::lock_guard lock(m_paramLock);
    m_connInfo = conn;
}

CameraConnInfo CUpgradeHandle::GetConnInfo()
{
    std::lock_guard lock(m_paramLock);
    return m_connInfo;
}

void CUpgradeHandle::SetTaskInfo(const UpgradeTaskInfo& task)
{
    std::lock_guard lock(m_paramLock);
    m_taskInfo = task;
}

void CUpgradeHandle::SetConfirm(ConfirmCallback pfnConfirm, void* pConfirmUser)
{
    std::lock_guard lock(m_paramLock);
    m_pfnConfirm = pfnConfirm;
    m_pConfirmUser = pConfirmUser;
}

void CUpgradeHandle::SetStatusObserver(StatusObserver pfnObserver, void* pUser)
{
    m_pfnObserver = pfnObserver;
    m_pObserverUser = pUser;
}

bool CUpgradeHandle::InitUpgradeThread()
{
    TraceMsg("\r\n---InitUpgradeThread---begin---");
    // A worker that has finished but was not released still counts here; ReleaseUpgradeThread must
    // join it first.
    if (m_hWorker.joinable())
        return false;
    // Both flags are reset before the thread starts, so the new worker never sees the previous
    // job's stop.
    m_bStopWork = 0;
    m_bWorkerDone = 0;
    try {
        m_hWorker = std::thread(ThreadUpgrade, this);
    } catch (const std::system_error&) {
        // Marked done so a window polling IsWorkerDone does not wait for a worker that never
        // started.
        m_bWorkerDone = 1;
        return false;
    }
    TraceMsg("\r\n---InitUpgradeThread---end-----");
    return true;
}

void CUpgradeHandle::ReleaseUpgradeThread()
{
    TraceMsg("\r\n---ReleaseUpgradeThread---begin-1---");
    if (m_hWorker.joinable()) {
        TraceMsg("\r\n---ReleaseUpgradeThread---begin-2---");
        // This sets only the flag: a request under way is not aborted, so the join lasts until
        // that request returns.
        m_bStopWork = 1;
        m_hWorker.join();
    }
    TraceMsg("\r\n---ReleaseUpgradeThread---end-----");
}

void CUpgradeHandle::AbortWork()
{
    m_bStopWork = 1;
    m_cgi.Sock().Abort();
}

void CUpgradeHandle::AnswerConfirmation(bool proceed)
{
    if (m_bAsking)
        m_nAnswer = proceed ? kProceed : kDecline;
}

bool CUpgradeHandle::Declined(ConfirmCallback confirm, void* user)
{
    if (m_bStopWork)
        return true;
    // The answer is reset before the question opens, and AnswerConfirmation ignores answers while
    // m_bAsking is 0. An answer meant for an earlier question therefore cannot count.
    m_nAnswer = kNoAnswer;
    m_bAsking = 1;
    confirm(user);
    while (m_nAnswer == kNoAnswer && !m_bStopWork)
        m_clock.Sleep(UPGD_STEP_MS);
    m_bAsking = 0;
    // A stop during the wait leaves kNoAnswer, which counts as declined.
    return m_nAnswer != kProceed;
}

int32_t CUpgradeHandle::AddProgressTick()
{
    m_lock.Lock();
    const int32_t n = ++m_nProgress;
    m_lock.Unlock();
    return n;
}

std::string CUpgradeHandle::GetSysVer()
{
    std::lock_guard lock(m_textLock);
    return m_strSysVer;
}

std::string CUpgradeHandle::GetLatestVer()
{
    std::lock_guard lock(m_textLock);
    return m_strLatestVer;
}

std::string CUpgradeHandle::GetHttpStatus()
{
    std::lock_guard lock(m_textLock);
    return m_strHttpStatus;
}

void CUpgradeHandle::SetText(std::string& field, std::string value)
{
    std::lock_guard lock(m_textLock);
    field = std::move(value);
}

int CUpgradeHandle::ThreadUpgrade(CUpgradeHandle* self)
{
    self->ProcessUpgrade();
    TraceMsg("\r\n---break ProcessUpgrade---");
    TraceMsg("\r\n---exit ThreadUpgrade---");
    // Set only after ProcessUpgrade returns, so the status a poller reads at that point is final.
    self->m_bWorkerDone = 1;
    return 0;
}

void CUpgradeHandle::SetPhase(int32_t status)
{
    m_lock.Lock();
    // Progress is zeroed before the new status is published, so a window never sees the new phase
    // with the old phase's ticks.
    m_nProgress = 0;
    m_lock.Unlock();
    SetStatus(status);
}

void CUpgradeHandle::SetStatus(int32_t status)
{
    nStatus = status;
    if (m_pfnObserver)
        m_pfnObserver(status, m_pObserverUser);
}

void CUpgradeHandle::WaitSteps(uint32_t steps)
{
    for (uint32_t i = 0; i < steps && !m_bStopWork; ++i)
        m_clock.Sleep(UPGD_STEP_MS);
}

void CUpgradeHandle::WaitUntil(uint32_t tick)
{
    for (;;) {
        const uint32_t now = m_clock.TickCount();
        // The signed difference survives the tick counter wrapping: with tick 5 and now
        // 0xFFFFFFF0, tick - now is 21 and the wait goes on.
        if (m_bStopWork || static_cast<int32_t>(tick - now) <= 0)
            return;
        m_clock.Sleep(std::min<uint32_t>(UPGD_STEP_MS, tick - now));
    }
}

CgiTask& CUpgradeHandle::NewTask(TaskIndex index, int32_t nCmd, int32_t nTimeout)
{
    CgiTask& task = m_tasks[index];
    // Clears the names, file path and buffer of the slot's previous request; CGI_RET_UNSET then
    // marks the task as not yet run.
    std::memset(&task, 0, sizeof task);
    task.nCmd = nCmd;
    task.nTimeout = nTimeout;
    task.nResult = CGI_RET_UNSET;
    return task;
}

void CUpgradeHandle::RunTask(CgiTask& task, const std::string& cgiText, bool hasQuery)
{
    // The connection record is read under its lock for each request, so a SetConnInfo between
    // requests applies to the next one.
    const std::string url = task.nCmd == TASK_CMD_SERVER_DOC ? m_strServerBase + cgiText
                                                              : cgi::CameraCgiUrl(GetConnInfo(), cgiText, hasQuery);
    // A cut URL would reach the camera with another account or path.
    if (url.size() >= sizeof task.szUrl) {
        task.nResult = CGI_RET_TOO_LONG;
        return;
    }
    std::memcpy(task.szUrl, url.c_str(), url.size() + 1);

    int ret = CGI_RET_UNSET;
    int contentLen = 0;
    bool ok = false;
    switch (task.nCmd) {
    case TASK_CMD_EXEC:
        ok = m_cgi.ExecCmd(task.szUrl, task.nTimeout, ret, contentLen);
        break;
    case TASK_CMD_GET_PARAMS: {
        std::vector<std::string> names;
        for (const auto& slot : task.szNames) {
            if (slot[0] != '\0')
                names.emplace_back(ConnText(slot));
        }
        // Cleared so that a failed read leaves no values from an earlier request.
        m_values.clear();
        ok = m_cgi.GetParams(task.szUrl, task.nTimeout, names, m_values, ret, contentLen);
        break;
    }
    case TASK_CMD_UPLOAD:
        ok = m_cgi.UploadFile(task.szUrl, task.nTimeout, task.szFilePath, ret, contentLen);
        break;
    case TASK_CMD_SERVER_DOC:
        ok = m_cgi.DownloadFile(task.szUrl, task.nTimeout, task.pBuffer, task.nBufferSize, ret, contentLen);
        break;
    default:
        return;
    }
    // A failure that reports CGI_RET_OK as its code becomes CGI_RET_FAILED, so a failed request
    // never reads as success.
    task.nResult = ok ? CGI_RET_OK : (ret == CGI_RET_OK ? CGI_RET_FAILED : ret);
    if (task.nResult == CGI_RET_HTTP_STATUS)
        SetText(m_strHttpStatus, m_cgi.Sock().HttpStatusText());
}

int CUpgradeHandle::RunStatusTask()
{
    CgiTask& task = NewTask(TASK_STATUS, TASK_CMD_GET_PARAMS, kDefaultTimeout);
    PutConnText(task.szNames[0], "sys_ver");
    RunTask(task, "get_status.cgi", false);
    if (task.nResult != CGI_RET_OK)
        return task.nResult;
    // A version that could not be read is no version: never compare or report it as one.
    const std::string version = !m_values.empty() && m_values[0] ? std::string(cgi::StripSpace(*m_values[0])) : "";
    SetText(m_strSysVer, version);
    if (version.empty())
        task.nResult = CGI_RET_NO_VERSION;
    return task.nResult;
}

int CUpgradeHandle::ReadCameraStatus()
{
    return RunStatusTask();
}

bool CUpgradeHandle::ReadServerInfo()
{
    std::string version;
    {
        std::lock_guard lock(m_paramLock);
        // Copied under the lock so that a SetTaskInfo during the job cannot change the version
        // mid-read.
        version = std::string(ConnText(m_taskInfo.szVersion));
    }
    CgiTask& task = NewTask(TASK_SERVER_DOC, TASK_CMD_SERVER_DOC, kDefaultTimeout);
    std::memset(m_docBuffer, 0, sizeof m_docBuffer);
    task.pBuffer = m_docBuffer;
    task.nBufferSize = sizeof m_docBuffer - 1;  // the document stays zero-terminated
    // This is a relative text: RunTask puts m_strServerBase in front of it for
    // TASK_CMD_SERVER_DOC.
    const std::string url = cgi::FirmwareInfoUrl("", version);
    RunTask(task, url, false);
    if (task.nResult != CGI_RET_OK)
        return false;
    FirmwareInfo info;
    CJsonHandle reader;
    // The buffer was zeroed and one byte held back, so the text read from it ends at the
    // document's last byte.
    if (!reader.ParseFirmwareInfo(reinterpret_cast<const char*>(m_docBuffer), info))
        return false;
    // Both go into the camera's request line as they are, ahead of the account:
    // a document from the internet must not be able to reshape that request.
    if (!cgi::IsPlainQueryValue(info.strDownloadServer) || !cgi::IsPlainQueryValue(info.strDownloadFile))
        return false;
    // Stored only after every check, so a refused document leaves the three texts empty, as
    // ProcessUpgrade set them.
    SetText(m_strLatestVer, info.strLatestVer);
    SetText(m_strDownloadServer, info.strDownloadServer);
    SetText(m_strDownloadFile, info.strDownloadFile);
    return true;
}

bool CUpgradeHandle::UpgradeSystemFirmware(int32_t nSource)
{
    SetPhase(UPGD_ST_SYSFW_SENDING);
    CgiTask* task = nullptr;
    if (nSource == UPGD_SOURCE_CAMERA_DOWNLOAD) {
        std::string server;
        std::string file;
        {
            std::lock_guard lock(m_textLock);
            server = m_strDownloadServer;
            file = m_strDownloadFile;
        }
        task = &NewTask(TASK_DOWNLOAD, TASK_CMD_EXEC, kDownloadRequestTimeout);
        // server and file go into this query unescaped; ReadServerInfo stores them only after
        // IsPlainQueryValue has passed both.
        RunTask(*task,
                "auto_download_file.cgi?server=" + server + "&port=" + std::to_string(kCameraDownloadPort) +
                    "&file=" + file + "&type=0",
                true);
    } else if (nSource == UPGD_SOURCE_UPLOAD) {
        task = &NewTask(TASK_SYSFW, TASK_CMD_UPLOAD, kDefaultTimeout);
        std::string path;
        {
            std::lock_guard lock(m_paramLock);
            path = std::string(ConnText(m_taskInfo.szSystemFile));
        }
        // A path of TASK_PATH_SIZE bytes or more is refused rather than cut, and no request is
        // sent.
        if (PutConnText(task->szFilePath, path))
            RunTask(*task, "upgrade_firmware.cgi", false);
        else
            task->nResult = CGI_RET_TOO_LONG;
    } else {
        SetStatus(UPGD_ST_SYSFW_FAILED);
        return false;
    }
    if (task->nResult != CGI_RET_OK) {
        SetStatus(UPGD_ST_SYSFW_FAILED);
        return false;
    }
    SetPhase(UPGD_ST_SYSFW_REBOOTING);
    // This waits 45 s in 50 ms steps; a stop cuts the wait short, and the function still returns
    // true.
    WaitSteps(kSystemRestartSteps);
    return true;
}

bool CUpgradeHandle::UpgradeWebUi()
{
    SetPhase(UPGD_ST_WEBUI_SENDING);
    CgiTask& task = NewTask(TASK_WEBUI, TASK_CMD_UPLOAD, kDefaultTimeout);
    std::string path;
    {
        std::lock_guard lock(m_paramLock);
        path = std::string(ConnText(m_taskInfo.szWebUiFile));
    }
    if (PutConnText(task.szFilePath, path))
        RunTask(task, "upgrade_htmls.cgi", false);
    else
        task.nResult = CGI_RET_TOO_LONG;
    if (task.nResult != CGI_RET_OK) {
        SetStatus(UPGD_ST_WEBUI_FAILED);
        return false;
    }
    SetPhase(UPGD_ST_WEBUI_REBOOTING);
    WaitSteps(kWebUiRestartSteps);
    return true;
}

int CUpgradeHandle::WaitCameraBack()
{
    const uint32_t start = m_clock.TickCount();
    // Cleared so the version from before the restart cannot stand for the new one if no try
    // succeeds.
    SetText(m_strSysVer, "");
    if (m_bStopWork)
        return -1;
    for (;;) {
        const uint32_t tryStart = m_clock.TickCount();
        const int result = RunStatusTask();
        if (result == CGI_RET_OK)
            return CGI_RET_OK;
        // The 90 s limit counts from the first try and is checked after each one. The last try may
        // therefore start just before the limit and run to its own timeout.
        if (m_clock.TickCount() - start >= UPGD_CAMERA_BACK_MS || m_bStopWork)
            return result;
        // Each try owns a 1 s slot from its start. A try that took 300 ms waits 700 ms more, and
        // one that took longer than 1 s is followed at once.
        WaitUntil(tryStart + UPGD_CAMERA_BACK_SLOT_MS);
        if (m_bStopWork)
            return result;
    }
}

void CUpgradeHandle::ProcessUpgrade()
{
    // The previous job's texts are cleared so the windows do not show them for this one.
    SetText(m_strHttpStatus, "");
    SetText(m_strSysVer, "");
    SetText(m_strLatestVer, "");
    SetText(m_strDownloadServer, "");
    SetText(m_strDownloadFile, "");
    UpgradeTaskInfo task;
    {
        std::lock_guard lock(m_paramLock);
        // Mode, flags and source come from this copy for the whole job; the file paths and the
        // version are read again when their step runs.
        task = m_taskInfo;
    }

    SetPhase(UPGD_ST_BEGIN);
    WaitSteps(kBeginSteps);
    const int status = ReadCameraStatus();
    if (status != CGI_RET_OK) {
        SetStatus(status);
        return;
    }
    const std::string versionBefore = GetSysVer();

    if (task.nMode == UPGD_MODE_SMART) {
        SetPhase(UPGD_ST_CONNECTED);
        WaitSteps(kSmartPhaseSteps);
        SetPhase(UPGD_ST_CURRENT_VER);
        WaitSteps(kSmartPhaseSteps);
        // Progress restarts, but the status stays UPGD_ST_CURRENT_VER while the server is asked.
        m_lock.Lock();
        m_nProgress = 0;
        m_lock.Unlock();
        if (!ReadServerInfo()) {
            SetStatus(UPGD_ST_SERVER_FAILED);
            return;
        }
        SetStatus(UPGD_ST_LATEST_VER);
        WaitMs(kLatestVersionMs);

        ConfirmCallback confirm;
        void* user;
        {
            std::lock_guard lock(m_paramLock);
            confirm = m_pfnConfirm;
            user = m_pConfirmUser;
        }
        // The question is asked only when the camera already has the latest version and both a
        // callback and a user pointer were set; otherwise the job goes on.
        if (GetSysVer() == GetLatestVer() && confirm && user && Declined(confirm, user)) {
            m_lock.Lock();
            m_nProgress = 0;
            m_lock.Unlock();
            SetStatus(UPGD_ST_CANCELLED);
            WaitMs(kCancelMs);
            return;
        }
    }

    const bool systemDone = task.bSystemFirmware ? UpgradeSystemFirmware(task.nSource) : false;
    const bool webUiDone = task.bWebUi ? UpgradeWebUi() : false;
    // When neither step reached its restart wait, the last status set stands and the camera is not
    // waited for.
    if (!systemDone && !webUiDone)
        return;
    const int back = WaitCameraBack();
    if (back != CGI_RET_OK) {
        SetStatus(back);
        return;
    }
    // An answer alone does not prove the new firmware runs: a camera that
    // refused it, or rolled back, answers with its old version.
    if (systemDone) {
        const std::string versionNow = GetSysVer();
        if (versionNow == versionBefore) {
            // The same version again is what was asked for when the file held
            // it, or when a smart upgrade was forced to the version the camera
            // had; a smart upgrade to a newer version did not happen.
            const bool sameWasAsked = task.nMode != UPGD_MODE_SMART || GetLatestVer() == versionBefore;
            SetStatus(sameWasAsked ? UPGD_ST_SAME_VERSION : UPGD_ST_VERSION_UNCHANGED);
            return;
        }
        // A smart upgrade that changed the version, but not to the latest, such as "2.1.5" against
        // "2.2.0", is also reported as unchanged.
        if (task.nMode == UPGD_MODE_SMART && versionNow != GetLatestVer()) {
            SetStatus(UPGD_ST_VERSION_UNCHANGED);
            return;
        }
    }
    SetStatus(UPGD_ST_DONE);
}
