// SPDX-License-Identifier: GPL-3.0-or-later
// vistrel-camsim: simulated cameras for tests and demonstrations of the
// discovery protocol, confined to a private network namespace.
#include <arpa/inet.h>
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "camera_simulator.h"
#include "command_line.h"
#include "onvif_responder.h"
#include "support/private_network.h"
#include "vistrel_version.h"

namespace {

// Returns when SIGINT or SIGTERM arrives, or after seconds (0: no limit).
void WaitForEnd(const sigset_t& signals, unsigned seconds)
{
    // The deadline uses the monotonic clock plus the limit, so changes to the wall clock neither
    // shorten nor lengthen the run; with seconds at 0 it is never read.
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += seconds;
    for (;;) {
        // With no limit, only a delivered SIGINT or SIGTERM ends the wait; a failed sigwaitinfo,
        // such as one interrupted by another signal, just waits again.
        if (seconds == 0) {
            if (sigwaitinfo(&signals, nullptr) >= 0)
                return;
            continue;
        }
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        // The time left is taken field by field with a borrow: a deadline of 10.2 s and a clock at
        // 8.9 s give 2 s and -700000000 ns, which becomes 1 s and 300000000 ns.
        timespec left{deadline.tv_sec - now.tv_sec, deadline.tv_nsec - now.tv_nsec};
        if (left.tv_nsec < 0) {
            left.tv_nsec += 1000000000;
            --left.tv_sec;
        }
        // A negative second count means the deadline has already passed.
        if (left.tv_sec < 0)
            return;
        // A signal number (0 or more) or EAGAIN, meaning the timeout ran out, ends the wait; any
        // other failure, such as EINTR, loops and works out the time left again.
        if (sigtimedwait(&signals, nullptr, &left) >= 0 || errno == EAGAIN)
            return;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    camsim::ProgramOptions options;
    std::string why;
    // argv + 1 skips the program name; exit status 2 marks a bad command line, and 1 marks a
    // failure at run time.
    if (!camsim::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), &options, &why)) {
        std::fprintf(stderr, "vistrel-camsim: %s\n", why.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(camsim::UsageText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::puts("vistrel-camsim " VISTREL_VERSION);
        return 0;
    }
    if (!vistrel::InPrivateNetwork(&why)) {
        std::fprintf(stderr,
                     "vistrel-camsim: refusing to run outside a private network namespace (%s);\n"
                     "run it through scripts/netns-run (installed as vistrel-netns-run)\n",
                     why.c_str());
        return 1;
    }

    // Blocked before the simulator's thread exists, so only this thread ever
    // takes them, and only through sigwait.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    // The same line logger is handed on to the ONVIF responder further down.
    options.simulator.log = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    // The count and the firmware settings are copied here because options.cameras is moved into
    // the simulator below, after which its size can no longer be relied on.
    const size_t count = options.cameras.size();
    const camsim::FirmwareServerOptions firmware = options.simulator.firmware;
    // One listening socket per camera's web server.
    rlimit files{};
    // The soft limit is raised to the hard limit only when it is lower; setrlimit's result is not
    // checked, so the old limit stays in force if the raise is refused.
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    camsim::CameraSimulator simulator(std::move(options.cameras), options.simulator);
    if (!simulator.Start(&why)) {
        std::fprintf(stderr, "vistrel-camsim: %s\n", why.c_str());
        return 1;
    }
    std::printf("camsim: %zu camera%s on port %u\n", count, count == 1 ? "" : "s", simulator.Port());
    if (firmware.enabled)
        std::printf("camsim: firmware server on %s:%u\n", firmware.address.c_str(), simulator.FirmwarePort());
    camsim::OnvifResponderOptions onvifOptions;
    onvifOptions.log = options.simulator.log;
    // With no adapter given, the field keeps its default, and the responder's constructor turns an
    // all-zero address into loopback.
    if (!options.onvif.adapter.empty())
        inet_pton(AF_INET, options.onvif.adapter.c_str(), &onvifOptions.adapter);
    // The responder is built even when no ONVIF cameras are asked for; Stop on a responder that
    // never started only closes descriptors that are still open.
    camsim::OnvifResponder onvif(camsim::MakeOnvifCameras(options.onvif), onvifOptions);
    if (options.onvif.count > 0) {
        if (!onvif.Start(&why)) {
            std::fprintf(stderr, "vistrel-camsim: %s\n", why.c_str());
            // The already running simulator is stopped so its thread ends before main returns.
            simulator.Stop();
            return 1;
        }
        std::printf("camsim: %d ONVIF camera%s on port 3702\n", options.onvif.count, options.onvif.count == 1 ? "" : "s");
    }
    // The ready lines are flushed before the long wait, so a script reading stdout through a pipe
    // sees them at once.
    std::fflush(stdout);

    WaitForEnd(signals, options.seconds);
    // The ONVIF responder is stopped first, then the discovery simulator.
    onvif.Stop();
    simulator.Stop();

    // The counters are read after Stop, when the simulator's thread no longer changes them.
    const camsim::SimulatorCounters counters = simulator.Counters();
    std::fprintf(stderr,
                 "camsim: %llu searches, %llu set requests, %llu ignored, %llu replies and %llu broken datagrams sent\n",
                 static_cast<unsigned long long>(counters.searches),
                 static_cast<unsigned long long>(counters.setRequests),
                 static_cast<unsigned long long>(counters.ignored),
                 static_cast<unsigned long long>(counters.repliesSent),
                 static_cast<unsigned long long>(counters.junkSent));
    return 0;
}
