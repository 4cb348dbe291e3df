// SPDX-License-Identifier: GPL-3.0-or-later
// How long `vistrel-cli assign` takes to move 250 simulated cameras from one
// shared factory address to a planned range, every one confirmed, on the real
// clock inside the private network: the whole command (search, plan, sends at
// most N at once, confirmations from the shared search rounds, summary), for
// a few --parallel values. Printed, never asserted (the target: within 60 s).
//   assign_bench [CAMERAS]   (inside the private network)
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "camera_simulator.h"
#include "cli.h"
#include "support/private_network.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Outcome {
    double seconds = 0;
    int exitCode = 0;
    size_t confirmed = 0;
};

Outcome AssignOnce(size_t count, int parallel)
{
    std::vector<camsim::SimCamera> cameras;
    for (size_t k = 1; k <= count; ++k) {
        cameras.push_back(camsim::DefaultCamera(k));
        PutFieldText(cameras.back().record.szIP, "127.0.9.9");
    }
    camsim::CameraSimulator simulator(std::move(cameras), camsim::SimulatorOptions{});
    std::string why;
    if (!simulator.Start(&why)) {
        std::fprintf(stderr, "assign_bench: the simulator did not start: %s\n", why.c_str());
        std::exit(1);
    }
    std::vector<std::string> args = {"assign", "--first", "127.0.20.1", "--mask", "255.255.0.0", "--gateway", "",
                                     "--bind", "127.0.0.1", "--user", "admin", "--password", "", "--parallel",
                                     std::to_string(parallel), "--json"};
    for (size_t k = 1; k <= count; ++k) {
        char mac[32];
        std::snprintf(mac, sizeof mac, "02:56:53:00:%02zx:%02zx", k >> 8, k & 0xFF);
        args.insert(args.end(), {"--mac", mac});
    }
    std::atomic<bool> stop{false};
    CliInput input;
    input.env = [](const char*) -> std::optional<std::string> { return std::nullopt; };
    input.stop = &stop;
    std::ostringstream out;
    std::ostringstream err;
    const Clock::time_point start = Clock::now();
    Outcome outcome;
    outcome.exitCode = RunCli(args, input, out, err);
    outcome.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const std::string text = out.str();
    for (size_t pos = text.find("\"confirmed\""); pos != std::string::npos; pos = text.find("\"confirmed\"", pos + 1))
        ++outcome.confirmed;
    simulator.Stop();
    return outcome;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string why;
    if (!vistrel::InPrivateNetwork(&why)) {
        std::fprintf(stderr, "assign_bench: %s; run it through scripts/netns-run\n", why.c_str());
        return 1;
    }
    const size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 250;
    std::printf("assign: %zu cameras from one factory address to a range (target: every one confirmed within 60 s)\n",
                count);
    for (int parallel : {1, 8, 16}) {
        const Outcome o = AssignOnce(count, parallel);
        std::printf("  --parallel %-2d  %6.1f s  %zu/%zu confirmed  exit %d\n", parallel, o.seconds, o.confirmed, count,
                    o.exitCode);
        std::fflush(stdout);
    }
    return 0;
}
