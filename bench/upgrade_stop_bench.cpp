// SPDX-License-Identifier: GPL-3.0-or-later
// How long the upgrade engine takes to stop (AbortWork then the join) on the
// real clock, inside the private network:
//  - while the confirmation question is open and nobody answers it;
//  - while the firmware-information server's name lookup never answers.
// The job runs on a fast clock up to that point, then the clock is set back to
// real time before the stop. Median and worst of 10 runs each; printed, never
// asserted (the windows' target: 100 ms).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "camera_simulator.h"
#include "cgi/upgrade_handle.h"
#include "support/private_network.h"
#include "support/scaled_clock.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 10;
const char* const kVersion = "48.53.210.12";

class NeverAnswers final : public IHostResolver {
public:
    bool Resolve(const std::string&, in_addr*) override
    {
        std::unique_lock guard(m_lock);
        ++m_calls;
        m_changed.wait(guard, [this] { return m_released; });
        return false;
    }
    int Calls()
    {
        std::lock_guard guard(m_lock);
        return m_calls;
    }
    void Release()
    {
        std::lock_guard guard(m_lock);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_released = false;
    int m_calls = 0;
};

void Ignore(void*) {}

template <typename Pred>
bool WaitFor(Pred pred)
{
    const auto limit = Clock::now() + std::chrono::seconds(30);
    while (!pred()) {
        if (Clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// One job up to the point `reached` says, then the stop on the real clock; -1 on failure.
double StopMs(const std::string& serverBase, std::shared_ptr<IHostResolver> resolver, bool confirm,
              const std::function<bool(CUpgradeHandle&)>& reached)
{
    ScaledClock clock(200);
    CUpgradeHandle engine(serverBase, clock);
    engine.SetResolver(std::move(resolver));
    CameraConnInfo conn{};
    PutConnText(conn.szHost, "127.0.1.1");
    conn.nPort = 80;
    PutConnText(conn.szUser, "admin");
    engine.SetConnInfo(conn);
    UpgradeTaskInfo task{};
    task.bSystemFirmware = 1;
    task.nMode = UPGD_MODE_SMART;
    task.nSource = UPGD_SOURCE_CAMERA_DOWNLOAD;
    PutConnText(task.szVersion, kVersion);
    engine.SetTaskInfo(task);
    if (confirm)
        engine.SetConfirm(&Ignore, &engine);
    engine.ClearAbort();
    if (!engine.InitUpgradeThread())
        return -1;
    if (!WaitFor([&] { return reached(engine); })) {
        engine.AbortWork();
        engine.ReleaseUpgradeThread();
        return -1;
    }
    clock.SetScale(1);
    // Into a real-time wait step, at a point of it that varies from run to run.
    std::this_thread::sleep_for(std::chrono::microseconds(100000 + std::rand() % 50000));
    const auto start = Clock::now();
    engine.AbortWork();
    engine.ReleaseUpgradeThread();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void Print(const char* what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    if (ms.empty() || ms.front() < 0) {
        std::printf("%s: FAILED to reach the state\n", what);
        return;
    }
    std::printf("stop %s: median %.2f ms, worst %.2f ms (%zu runs; target: at most 100 ms)\n", what,
                ms[ms.size() / 2], ms.back(), ms.size());
}

}  // namespace

int main()
{
    std::string why;
    if (!vistrel::InPrivateNetwork(&why)) {
        std::fprintf(stderr, "upgrade_stop_bench: run it through scripts/netns-run (%s)\n", why.c_str());
        return 1;
    }
    std::vector<camsim::SimCamera> cameras{camsim::DefaultCamera(1)};
    PutFieldText(cameras[0].record.szVersion, kVersion);
    camsim::SimulatorOptions options;
    options.port = 0;
    options.http = true;
    options.firmware.enabled = true;
    options.firmware.port = 0;
    options.firmware.latest = kVersion;  // the camera has it already: the question comes
    camsim::CameraSimulator sim(std::move(cameras), options);
    if (!sim.Start(&why)) {
        std::fprintf(stderr, "upgrade_stop_bench: %s\n", why.c_str());
        return 1;
    }
    const std::string port = std::to_string(sim.FirmwarePort());

    std::vector<double> confirming;
    std::vector<double> lookingUp;
    for (int run = 0; run < kRuns; ++run) {
        confirming.push_back(StopMs("http://127.0.0.250:" + port + "/", nullptr, true,
                                    [](CUpgradeHandle& e) { return e.IsConfirmationPending(); }));
        auto resolver = std::make_shared<NeverAnswers>();
        lookingUp.push_back(StopMs("http://fw.never.test:" + port + "/", resolver, false,
                                   [&](CUpgradeHandle&) { return resolver->Calls() > 0; }));
        resolver->Release();
    }
    Print("while the confirmation is open", confirming);
    Print("during a name lookup that never answers", lookingUp);
    sim.Stop();
    return 0;
}
