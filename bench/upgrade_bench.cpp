// Upgrade figures on this machine, inside the private network:
//  - a 32 MiB firmware upload to a simulated camera in 2048-byte pieces, beside
//    a plain loopback TCP copy of the same file in 64 KiB blocks;
//  - how long the upgrade engine's worker takes to end after AbortWork, during
//    an upload and during the 45 s restart wait (median of 20 runs each).
// Figures are printed, never asserted.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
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
    std::remove(path.c_str());
    std::remove(bigPath.c_str());
    rmdir(folder);
    return 0;
}
