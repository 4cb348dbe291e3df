// SPDX-License-Identifier: GPL-3.0-or-later
// How long `vistrel-cli upgrade` takes from Ctrl-C (SIGINT) to its exit while
// eight cameras are upgraded at once, on the real clock inside the private
// network:
//  - while each job asks its camera for its version and the reply comes late;
//  - while the engines wait between the steps of a smart upgrade;
//  - while each engine's first request waits for a late reply.
// The time includes the report. Median and worst of 5 runs each; printed, never
// asserted (the target: within a second).
//   batch_stop_bench PATH-TO-vistrel-cli   (inside the private network)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "camera_simulator.h"
#include "support/private_network.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 5;
constexpr size_t kCameras = 8;

struct Scenario {
    const char* what;
    bool slowCameras;  // every reply leaves 3 s late
    bool withVersion;  // --version: no version request before the job
    const char* marker;  // each camera's line that shows the point is reached
    int afterMs;         // then this long, to stop inside the wait
};

// Starts the program, waits for every camera's marker and a little more, sends
// SIGINT and times the exit; -1 on failure.
double StopMs(const std::string& program, const std::string& server, const Scenario& scenario)
{
    std::vector<std::string> args = {program, "upgrade", "--user", "admin", "--password", "", "--smart",
                                     "--firmware-server", server, "--parallel", std::to_string(kCameras)};
    for (size_t k = 1; k <= kCameras; ++k)
        args.insert(args.end(), {"--ip", "127.0.1." + std::to_string(k)});
    if (scenario.withVersion)
        args.insert(args.end(), {"--version", "48.53.210.12"});
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0)
        return -1;
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        dup2(output[1], STDOUT_FILENO);
        dup2(output[1], STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(output[1]);
    std::string text;
    const auto reached = [&] {
        for (size_t k = 1; k <= kCameras; ++k) {
            if (text.find("127.0.1." + std::to_string(k) + ":80: " + scenario.marker) == std::string::npos)
                return false;
        }
        return true;
    };
    const auto limit = Clock::now() + std::chrono::seconds(30);
    while (!reached() && Clock::now() < limit) {
        pollfd ready{output[0], POLLIN, 0};
        char chunk[4096];
        if (poll(&ready, 1, 10) > 0) {
            const ssize_t n = read(output[0], chunk, sizeof chunk);
            if (n <= 0)
                break;
            text.append(chunk, static_cast<size_t>(n));
        }
    }
    const bool ok = reached();
    std::this_thread::sleep_for(std::chrono::milliseconds(scenario.afterMs));
    const auto start = Clock::now();
    kill(child, SIGINT);
    int status = 0;
    waitpid(child, &status, 0);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    close(output[0]);
    return ok && WIFEXITED(status) && WEXITSTATUS(status) == 130 ? ms : -1;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string why;
    if (argc != 2) {
        std::fprintf(stderr, "usage: batch_stop_bench PATH-TO-vistrel-cli\n");
        return 2;
    }
    if (!vistrel::InPrivateNetwork(&why)) {
        std::fprintf(stderr, "batch_stop_bench: run it through scripts/netns-run (%s)\n", why.c_str());
        return 1;
    }
    const Scenario scenarios[] = {
        {"while the versions are asked for (slow replies)", true, false, "UPGD_ST_BEGIN", 200},
        {"between the steps of a smart upgrade", false, true, "UPGD_ST_CONNECTED", 200},
        // The engine waits a second before its first request.
        {"during the engines' first requests (slow replies)", true, true, "UPGD_ST_BEGIN", 1500},
    };
    for (const Scenario& scenario : scenarios) {
        std::vector<camsim::SimCamera> cameras;
        for (size_t k = 1; k <= kCameras; ++k) {
            cameras.push_back(camsim::DefaultCamera(k));
            if (scenario.slowCameras)
                cameras.back().httpMisbehave = camsim::HttpMisbehaviour::Slow;
        }
        camsim::SimulatorOptions options;
        options.port = 0;
        options.http = true;
        options.firmware.enabled = true;
        options.firmware.address = "127.0.0.250";
        options.firmware.port = 0;
        camsim::CameraSimulator sim(std::move(cameras), options);
        if (!sim.Start(&why)) {
            std::fprintf(stderr, "batch_stop_bench: %s\n", why.c_str());
            return 1;
        }
        const std::string server = "http://127.0.0.250:" + std::to_string(sim.FirmwarePort()) + "/";
        std::vector<double> ms;
        for (int run = 0; run < kRuns; ++run)
            ms.push_back(StopMs(argv[1], server, scenario));
        sim.Stop();
        std::sort(ms.begin(), ms.end());
        if (ms.front() < 0)
            std::printf("stop %s: FAILED to reach the state or to exit 130\n", scenario.what);
        else
            std::printf("stop %s, %zu cameras: median %.1f ms, worst %.1f ms (%d runs; target: within 1000 ms)\n",
                        scenario.what, kCameras, ms[ms.size() / 2], ms.back(), kRuns);
    }
    return 0;
}
