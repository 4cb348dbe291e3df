// SPDX-License-Identifier: GPL-3.0-or-later
// Upgrade figures on this machine, inside the private network:
//  - a 32 MiB firmware upload to a simulated camera in 2048-byte pieces, beside
//    a plain loopback TCP copy of the same file in 64 KiB blocks;
//  - how long the upgrade engine's worker takes to end after AbortWork, during
//    an upload and during the 45 s restart wait (median of 20 runs each);
//  - how often the engine knocks at a camera that is still restarting after
//    the 45 s wait (silent for 7 s more), counted from the transport's trace
//    lines on the real clock, and how soon the job ends once the camera
//    answers again.
// Figures are printed, never asserted.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "camera_simulator.h"
#include "cgi/cgi_oper.h"
#include "cgi/upgrade_handle.h"
#include "support/manual_event.h"
#include "support/private_network.h"
#include "support/scaled_clock.h"
#include "support/trace.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kFileBytes = 32u << 20;
constexpr size_t kAbortFileBytes = 256u << 20;
constexpr int kCopyRuns = 5;
constexpr int kAbortRuns = 20;
const char* const kUploadUrl = "http://127.0.1.1/upgrade_firmware.cgi?user=admin&pwd=&loginuse=admin&loginpas=";

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double MegabytesPerSecond(size_t bytes, double seconds)
{
    return static_cast<double>(bytes) / 1e6 / seconds;
}

bool WriteFile(const std::string& path, size_t size)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::vector<char> block(1 << 20);
    std::mt19937 random(7);
    for (char& c : block)
        c = static_cast<char>(random());
    for (size_t done = 0; done < size; done += block.size()) {
        if (write(fd, block.data(), std::min(block.size(), size - done)) < 0) {
            close(fd);
            return false;
        }
    }
    close(fd);
    return true;
}

// The same file over loopback TCP with ordinary 64 KiB reads and sends to a
// receiver that reads 256 KiB at a time and throws the bytes away.
double PlainCopySeconds(const std::string& path)
{
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener, 1);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::thread receiver([listener] {
        const int fd = accept(listener, nullptr, nullptr);
        std::vector<char> buffer(256 * 1024);
        while (recv(fd, buffer.data(), buffer.size(), 0) > 0) {
        }
        close(fd);
    });
    const auto start = Clock::now();
    const int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address);
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<char> block(64 * 1024);
    ssize_t n;
    while ((n = read(file, block.data(), block.size())) > 0) {
        for (ssize_t sent = 0; sent < n;) {
            const ssize_t m = send(sock, block.data() + sent, static_cast<size_t>(n - sent), MSG_NOSIGNAL);
            if (m <= 0)
                break;
            sent += m;
        }
    }
    shutdown(sock, SHUT_WR);
    receiver.join();
    const double seconds = Seconds(Clock::now() - start);
    close(file);
    close(sock);
    close(listener);
    return seconds;
}

double UploadSeconds(const std::string& path, bool* ok)
{
    CCgiOper oper;
    int ret = -1;
    int length = 0;
    const auto start = Clock::now();
    *ok = oper.UploadFile(kUploadUrl, 5, path.c_str(), ret, length);
    return Seconds(Clock::now() - start);
}

// Lets the bench thread wait for a status of the engine's worker.
struct StatusGate {
    static void Observe(int32_t status, void* user)
    {
        auto* self = static_cast<StatusGate*>(user);
        if (status == self->slowDownOn && self->clock)
            self->clock->SetScale(1);  // the restart wait runs in real time
        if (status == self->waitFor)
            self->reached.Set();
    }
    int32_t waitFor = 0;
    int32_t slowDownOn = 0;
    ScaledClock* clock = nullptr;
    CManualEvent reached;
};

// From AbortWork until the worker has ended, once the job reached status;
// pause: how long after that to abort.
double AbortLatencyMs(const std::string& path, int32_t status, std::chrono::microseconds pause)
{
    ScaledClock clock(1000);
    CUpgradeHandle engine("http://127.0.0.1:1/", clock);
    StatusGate gate;
    gate.waitFor = status;
    if (status == UPGD_ST_SYSFW_REBOOTING) {
        gate.slowDownOn = status;
        gate.clock = &clock;
    }
    engine.SetStatusObserver(&StatusGate::Observe, &gate);
    CameraConnInfo conn{};
    PutConnText(conn.szHost, "127.0.1.1");
    conn.nPort = 80;
    PutConnText(conn.szUser, "admin");
    UpgradeTaskInfo task{};
    task.bSystemFirmware = 1;
    task.nMode = UPGD_MODE_DIRECT;
    task.nSource = UPGD_SOURCE_UPLOAD;
    PutConnText(task.szSystemFile, path);
    engine.SetConnInfo(conn);
    engine.SetTaskInfo(task);
    engine.InitUpgradeThread();
    gate.reached.Wait();
    std::this_thread::sleep_for(pause);
    const auto start = Clock::now();
    engine.AbortWork();
    engine.ReleaseUpgradeThread();
    return Seconds(Clock::now() - start) * 1000;
}

// Listens as the trace viewer and notes when each refused-connection line of
// the transport arrives.
class RefusedConnectionLines {
public:
    RefusedConnectionLines()
    {
        m_fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address;
        const socklen_t length = vistrel::TraceViewerAddress(TRACE_VIEWER_PRIMARY, &address);
        const int big = 4 << 20;
        setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
        m_ok = m_fd >= 0 && bind(m_fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
        m_thread = std::thread([this] { Read(); });
    }
    ~RefusedConnectionLines()
    {
        m_stop = true;
        m_thread.join();
        close(m_fd);
    }
    bool Ok() const { return m_ok; }
    bool AnySoFar()
    {
        std::lock_guard lock(m_lock);
        return !m_times.empty();
    }
    // Arrival times so far; call after the job ended.
    std::vector<Clock::time_point> Times()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::lock_guard lock(m_lock);
        return m_times;
    }

private:
    void Read()
    {
        char buffer[2048];
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 20) != 1)
                continue;
            const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= static_cast<ssize_t>(sizeof(TraceDatagramHeader)))
                continue;
            const std::string text(buffer + sizeof(TraceDatagramHeader), static_cast<size_t>(n) - sizeof(TraceDatagramHeader));
            if (text.find("m_nRetVal=7---") != std::string::npos) {
                std::lock_guard lock(m_lock);
                m_times.push_back(Clock::now());
            }
        }
    }

    int m_fd = -1;
    bool m_ok = false;
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    std::vector<Clock::time_point> m_times;
    std::thread m_thread;
};

struct CameraBackGate {
    static void Observe(int32_t status, void* user)
    {
        auto* self = static_cast<CameraBackGate*>(user);
        if (status == UPGD_ST_SYSFW_REBOOTING) {
            // Short sleeps overshoot: at a high scale the 45 s wait would last
            // far longer on the clock than the camera's silence.
            self->clock->SetScale(20);
            self->rebootTick = self->clock->TickCount();
            self->rebooting.Set();
        }
        if (status == UPGD_ST_DONE) {
            self->doneTick = self->clock->TickCount();
            self->doneAt = Clock::now();
        }
        self->last = status;
    }
    ScaledClock* clock = nullptr;
    CManualEvent rebooting;
    std::atomic<uint32_t> rebootTick{0};
    std::atomic<uint32_t> doneTick{0};
    Clock::time_point doneAt;
    std::atomic<int32_t> last{UPGD_ST_BEGIN};
};

// A direct upload to a camera that stays silent until 7 s after the engine's
// first refused try. The upload runs 1000 times faster than real time, the
// first 40 s of the restart wait 20 times faster; from there on the clock is
// the real one.
void MeasureCameraBack(const std::string& path)
{
    constexpr uint32_t kSilentAfterWaitMs = 7000;
    ScaledClock clock(1000);
    std::vector<camsim::SimCamera> cameras{camsim::DefaultCamera(2)};  // 127.0.1.2
    cameras[0].restartMs = camsim::RESTART_NEVER;
    camsim::SimulatorOptions options;
    options.port = 0;
    options.http = true;
    options.clock = &clock;
    camsim::CameraSimulator sim(std::move(cameras), options);
    std::string why;
    RefusedConnectionLines lines;
    if (!sim.Start(&why) || !lines.Ok()) {
        std::printf("camera-back wait: cannot start the simulator or the trace listener (%s)\n", why.c_str());
        return;
    }
    CUpgradeHandle engine("http://127.0.0.1:1/", clock);
    CameraBackGate gate;
    gate.clock = &clock;
    engine.SetStatusObserver(&CameraBackGate::Observe, &gate);
    CameraConnInfo conn{};
    PutConnText(conn.szHost, "127.0.1.2");
    conn.nPort = 80;
    PutConnText(conn.szUser, "admin");
    UpgradeTaskInfo task{};
    task.bSystemFirmware = 1;
    task.nMode = UPGD_MODE_DIRECT;
    task.nSource = UPGD_SOURCE_UPLOAD;
    PutConnText(task.szSystemFile, path);
    engine.SetConnInfo(conn);
    engine.SetTaskInfo(task);
    engine.InitUpgradeThread();
    gate.rebooting.Wait();
    while (clock.TickCount() - gate.rebootTick < 40000)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    clock.SetScale(1);
    uint32_t backTick = 0;
    while (!lines.AnySoFar() && !engine.IsWorkerDone())
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    sim.Cameras().Locked([&](std::vector<camsim::SimCamera>& all) {
        backTick = clock.TickCount() + kSilentAfterWaitMs;
        all[0].restartMs = backTick - all[0].restartStart;
    });
    while (!engine.IsWorkerDone())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    engine.ReleaseUpgradeThread();
    const std::vector<Clock::time_point> times = lines.Times();
    sim.Stop();
    if (gate.last != UPGD_ST_DONE || times.empty()) {
        std::printf("camera-back wait: the job ended with %d after %zu refused connections\n",
                    static_cast<int>(gate.last), times.size());
        return;
    }
    const double pollingSeconds = Seconds(gate.doneAt - times.front());
    const int32_t sinceBack = static_cast<int32_t>(gate.doneTick - backTick);
    std::printf("camera-back wait, camera silent %u s into it: %zu refused connections in %.1f s of polling = "
                "%.2f attempts/s (goal: at most 2)\n",
                kSilentAfterWaitMs / 1000, times.size(), pollingSeconds,
                static_cast<double>(times.size()) / pollingSeconds);
    std::printf("camera-back wait: job done %d ms after the camera answered again (slot %u ms)\n", sinceBack,
                UPGD_CAMERA_BACK_SLOT_MS);
}

}  // namespace

int main()
{
    std::string why;
    if (!vistrel::InPrivateNetwork(&why)) {
        std::fprintf(stderr, "upgrade_bench: run it through scripts/netns-run (%s)\n", why.c_str());
        return 1;
    }
    char folder[] = "/tmp/vistrel-upgrade-bench-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const std::string path = std::string(folder) + "/firmware.bin";
    const std::string bigPath = std::string(folder) + "/big.bin";
    if (!WriteFile(path, kFileBytes) || !WriteFile(bigPath, kAbortFileBytes)) {
        std::fprintf(stderr, "upgrade_bench: cannot write the test files under %s\n", folder);
        return 1;
    }

    std::vector<camsim::SimCamera> cameras{camsim::DefaultCamera(1)};
    cameras[0].restartMs = 0;  // takes the next upload at once
    camsim::SimulatorOptions options;
    options.port = 0;
    options.http = true;
    camsim::CameraSimulator sim(std::move(cameras), options);
    if (!sim.Start(&why)) {
        std::fprintf(stderr, "upgrade_bench: %s\n", why.c_str());
        return 1;
    }

    std::vector<double> plain;
    std::vector<double> upload;
    bool allOk = true;
    for (int run = 0; run < kCopyRuns; ++run) {
        plain.push_back(PlainCopySeconds(path));
        bool ok = false;
        upload.push_back(UploadSeconds(path, &ok));
        allOk = allOk && ok;
    }
    const double plainRate = MegabytesPerSecond(kFileBytes, Median(plain));
    const double uploadRate = MegabytesPerSecond(kFileBytes, Median(upload));
    std::printf("upload of 32 MiB in 2048-byte pieces: %.0f MB/s (median of %d%s)\n", uploadRate, kCopyRuns,
                allOk ? "" : ", SOME UPLOADS FAILED");
    std::printf("plain loopback TCP copy of the same file: %.0f MB/s\n", plainRate);
    std::printf("upload / plain copy: %.0f %% (target: at least 25 %%)\n", 100 * uploadRate / plainRate);

    std::mt19937 random(11);
    std::vector<double> duringUpload;
    std::vector<double> duringWait;
    for (int run = 0; run < kAbortRuns; ++run) {
        duringUpload.push_back(AbortLatencyMs(bigPath, UPGD_ST_SYSFW_SENDING,
                                              std::chrono::microseconds(20000 + random() % 30000)));
        duringWait.push_back(
            AbortLatencyMs(path, UPGD_ST_SYSFW_REBOOTING, std::chrono::microseconds(random() % 100000)));
    }
    std::printf("abort during an upload: median %.2f ms, worst %.2f ms (%d runs; target: median at most 60 ms)\n",
                Median(duringUpload), *std::max_element(duringUpload.begin(), duringUpload.end()), kAbortRuns);
    std::printf("abort during the 45 s restart wait: median %.2f ms, worst %.2f ms (%d runs; target: median at most 60 ms)\n",
                Median(duringWait), *std::max_element(duringWait.begin(), duringWait.end()), kAbortRuns);

    sim.Stop();
    MeasureCameraBack(path);
    std::remove(path.c_str());
    std::remove(bigPath.c_str());
    rmdir(folder);
    return 0;
}
