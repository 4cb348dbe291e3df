// SPDX-License-Identifier: GPL-3.0-or-later
// One camera's upgrade within a batch: on a thread of its own it reads the
// camera's version first when a smart upgrade has none, then runs the upgrade
// engine and waits for it; every status change goes to the printer.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "batch_result.h"
#include "cgi/cgi_oper.h"
#include "cgi/upgrade_handle.h"
#include "progress_lines.h"
#include "support/clock.h"
#include "support/wake_flag.h"

// What every job of a batch shares.
struct BatchSettings {
    CameraConnInfo account{};  // szUser and szPassword
    UpgradeTaskInfo task{};    // szVersion: --version, else empty
    std::string serverBase = FIRMWARE_SERVER_BASE_URL;
    bool force = false;
    int parallel = 4;
};

class BatchJob {
public:
    // ended is raised when the job's thread has finished its work.
    BatchJob(BatchCamera camera, const BatchSettings& settings, ProgressPrinter& printer, IClock& clock,
             WakeFlag& ended);
    // Stops and joins a job still running.
    ~BatchJob();
    BatchJob(const BatchJob&) = delete;
    BatchJob& operator=(const BatchJob&) = delete;

    // Prints the job's first status and starts its thread; false (the job has
    // then ended) when the thread cannot be created.
    bool Start();
    bool HasEnded() const { return m_bDone; }
    void Join();
    // Once a second: the engine's progress counter, and a line for a counted status.
    void Tick();
    // From any thread: the job is aborted; its reported status stays where it stood.
    void Stop();
    // The camera answers at host:port now (discovery found it there): from
    // the engine's next request on, the job talks to it there, and a line says
    // so. Nothing happens unless the engine runs and the address is new.
    void MoveTo(const std::string& host, int port);
    JobResult Result();

private:
    void Run();
    // The camera's sys_ver; on failure the result code that ends the job.
    bool ReadVersion(std::string& version, int& code);
    // True when the camera's own version is of the family of version (the
    // --version given for every camera); otherwise the job has ended.
    bool SameFamilyAs(const std::string& version);
    void Report(int32_t status);
    void Finish(int32_t status);
    static void OnStatus(int32_t status, void* user);
    static void Decline(void* engine);

    const std::string m_listedAddress;
    const BatchSettings& m_settings;
    ProgressPrinter& m_printer;
    IClock& m_clock;
    WakeFlag& m_ended;
    CUpgradeHandle m_engine;
    CCgiOper m_versionReader;
    std::thread m_thread;
    WakeFlag m_wake;  // cuts the thread's wait for the engine short
    std::atomic<bool> m_bStopAsked{false};
    std::atomic<bool> m_bEngineStarted{false};
    std::atomic<bool> m_bDone{false};

    std::mutex m_lock;  // the result, the camera and the printed state, shared with the engine's worker
    // Changed by MoveTo once the engine runs; before that only the job's thread reads it.
    BatchCamera m_camera;
    JobResult m_result;
    bool m_bPrinted = false;
};
