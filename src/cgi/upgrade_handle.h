// SPDX-License-Identifier: GPL-3.0-or-later
// The upgrade engine: runs one firmware upgrade job against one camera on a
// worker thread of its own (status read, optional comparison with the
// firmware-information server, upload or camera download, wait for the
// restart) and reports progress in a status code the windows poll.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cgi/cgi_oper.h"
#include "cgi/upgrade_types.h"
#include "support/base_lock.h"
#include "support/clock.h"

// Called on the worker when the camera already has the latest version, to
// announce the question; it must not wait for the user. The answer comes
// through AnswerConfirmation, from any thread, meanwhile the worker waits in
// steps of UPGD_STEP_MS; a stop ends that wait as a refusal would.
using ConfirmCallback = void (*)(void* pUser);
// Called on the worker at every change of nStatus, after the change.
using StatusObserver = void (*)(int32_t nStatus, void* pUser);

// The program's firmware-information server (scheme, host and port, ending in '/').
constexpr const char* FIRMWARE_SERVER_BASE_URL = "http://fw.vistrel.example/";

constexpr uint32_t UPGD_STEP_MS = 50;
constexpr uint32_t UPGD_CAMERA_BACK_MS = 90000;
// Each status request while waiting for the camera to come back has a slot of
// its own: a restarting camera refuses at once, and retrying at once would
// send it hundreds of connection attempts a second.
constexpr uint32_t UPGD_CAMERA_BACK_SLOT_MS = 1000;

class CUpgradeHandle {
public:
    explicit CUpgradeHandle(std::string serverBase = FIRMWARE_SERVER_BASE_URL, IClock& clock = SystemClock());
    // Owners stop the worker first; one still running here is aborted and joined.
    ~CUpgradeHandle();
    CUpgradeHandle(const CUpgradeHandle&) = delete;
    CUpgradeHandle& operator=(const CUpgradeHandle&) = delete;

    // Whole-record copies; the connection may change while a job runs.
    void SetConnInfo(const CameraConnInfo& conn);
    CameraConnInfo GetConnInfo();
    void SetTaskInfo(const UpgradeTaskInfo& task);
    void SetConfirm(ConfirmCallback pfnConfirm, void* pConfirmUser);
    // For watchers that must see every status (tests, logs); set while idle.
    void SetStatusObserver(StatusObserver pfnObserver, void* pUser);
    // The user's answer to the announced question: true goes on with the
    // upgrade, false ends the job cancelled. Ignored when no question is open.
    void AnswerConfirmation(bool proceed);
    bool IsConfirmationPending() const { return m_bAsking != 0; }
    // How host names (the firmware-information server's) are looked up; set while idle.
    void SetResolver(std::shared_ptr<IHostResolver> resolver) { m_cgi.Sock().SetResolver(std::move(resolver)); }
    // Clears the transport's abort flag before the next job.
    void ClearAbort() { m_cgi.Sock().ClearAbort(); }

    // False when the thread cannot be created or an earlier worker was not released.
    bool InitUpgradeThread();
    // Waits without limit for the worker; safe when none runs.
    void ReleaseUpgradeThread();
    // From any thread: the running request ends at once, every wait within one step.
    void AbortWork();
    // True once the job has ended (its status is final, whatever it is).
    bool IsWorkerDone() const { return m_bWorkerDone != 0; }

    // One tick of a watching window: adds one to the progress counter under the lock.
    int32_t AddProgressTick();
    std::string GetSysVer();
    std::string GetLatestVer();
    // "404 Not Found" when the last request ended with CGI_RET_HTTP_STATUS.
    std::string GetHttpStatus();

    // The job's status (UPGD_ST_* or the CGI_RET_* code that ended it).
    std::atomic<int32_t> nStatus{UPGD_ST_BEGIN};
    // Ticks since the status last changed; guarded by m_lock.
    int32_t m_nProgress = 0;
    CBaseCS m_lock;

private:
    enum TaskIndex { TASK_STATUS, TASK_WEBUI, TASK_SYSFW, TASK_DOWNLOAD, TASK_SERVER_DOC, TASK_COUNT };

    static int ThreadUpgrade(CUpgradeHandle* self);
    void ProcessUpgrade();
    void SetPhase(int32_t status);
    void SetStatus(int32_t status);
    void WaitSteps(uint32_t steps);
    void WaitMs(uint32_t ms) { WaitSteps(ms / UPGD_STEP_MS); }
    // Until the clock reaches tick, in steps of at most UPGD_STEP_MS; a stop ends it.
    void WaitUntil(uint32_t tick);
    void RunTask(CgiTask& task, const std::string& cgiText, bool hasQuery);
    CgiTask& NewTask(TaskIndex index, int32_t nCmd, int32_t nTimeout);
    int RunStatusTask();
    int ReadCameraStatus();
    bool ReadServerInfo();
    bool UpgradeSystemFirmware(int32_t nSource);
    bool UpgradeWebUi();
    // True when the user declined, or the job was stopped before or while asking.
    bool Declined(ConfirmCallback confirm, void* user);
    int WaitCameraBack();
    void SetText(std::string& field, std::string value);

    const std::string m_strServerBase;
    IClock& m_clock;
    CCgiOper m_cgi;

    std::mutex m_paramLock;  // connection and task parameters, confirmation callback
    CameraConnInfo m_connInfo{};
    UpgradeTaskInfo m_taskInfo{};
    ConfirmCallback m_pfnConfirm = nullptr;
    void* m_pConfirmUser = nullptr;

    std::thread m_hWorker;
    std::atomic<int> m_bStopWork{0};
    std::atomic<int> m_bWorkerDone{1};
    std::atomic<int> m_bAsking{0};
    std::atomic<int> m_nAnswer{0};  // kNoAnswer, kProceed or kDecline
    StatusObserver m_pfnObserver = nullptr;
    void* m_pObserverUser = nullptr;

    CgiValueList m_values;
    std::mutex m_textLock;  // the texts below, read by the windows' ticks
    std::string m_strSysVer;
    std::string m_strLatestVer;
    std::string m_strDownloadServer;
    std::string m_strDownloadFile;
    std::string m_strHttpStatus;

    CgiTask m_tasks[TASK_COUNT];
    uint8_t m_docBuffer[512];
};
