// SPDX-License-Identifier: GPL-3.0-or-later
// Idle cost of `vistrel-cli discover` with no camera answering: how often its
// threads wake up and how much CPU it takes over a long run, read from /proc.
// A laptop pays for every wake-up in battery. Figures are printed, never asserted.
//   cli_idle_bench PATH-TO-vistrel-cli [SECONDS]   (inside the private network)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "proc_sample.h"
#include "support/private_network.h"

int main(int argc, char** argv)
{
    std::string why;
    if (!vistrel::InPrivateNetwork(&why)) {
        std::fprintf(stderr, "cli_idle_bench: run it inside a private network (bench/run): %s\n", why.c_str());
        return 1;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: cli_idle_bench PATH-TO-vistrel-cli [SECONDS]\n");
        return 2;
    }
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 60;
    const std::string runFor = std::to_string(seconds + 5);
    const pid_t child = fork();
    if (child == 0) {
        execl(argv[1], argv[1], "discover", "--bind", "127.0.0.1", "--seconds", runFor.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));  // past start-up and the first search
    const ProcSample before = ReadProcSample(std::to_string(child));
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const ProcSample after = ReadProcSample(std::to_string(child));
    const double span = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);

    const double wakeups = static_cast<double>(after.wakeups - before.wakeups) / span;
    const double searches = 0.5;  // one search every 2 s
    std::printf("idle vistrel-cli discover over %.0f s, %d threads, no camera: %.2f wake-ups/s in all "
                "(%.2f beside the searches), CPU %.3f %% of one core\n",
                span, after.threads, wakeups, wakeups - searches,
                static_cast<double>(after.cpuNs - before.cpuNs) / 1e9 / span * 100);
    return 0;
}
