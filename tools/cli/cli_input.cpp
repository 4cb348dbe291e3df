#include "cli_input.h"

#include <csignal>
#include <cstdlib>
#include <iostream>

namespace {

// Lock-free, so the signal handler may store into it.
std::atomic<bool> g_stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// The first signal asks the command to stop; a second one ends the process at
// once, for a user who does not want to wait for the report.
extern "C" void OnStopSignal(int signal)
{
    if (g_stopRequested.exchange(true)) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
}

}  // namespace

CliInput ProcessInput()
{
    CliInput input;
    input.in = &std::cin;
    input.env = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (!value)
            return std::nullopt;
        return std::string(value);
    };
    input.stop = &g_stopRequested;
    return input;
}

void InstallStopHandlers()
{
    struct sigaction action {};
    action.sa_handler = &OnStopSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking read is interrupted, so the stop is seen soon.
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}
