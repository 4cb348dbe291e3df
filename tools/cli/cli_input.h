// SPDX-License-Identifier: GPL-3.0-or-later
// What the commands read besides their arguments, standard input, the
// environment and the stop request, handed in so that tests can run the
// commands in-process.
#pragma once

#include <atomic>
#include <functional>
#include <istream>
#include <optional>
#include <string>

struct CliInput {
    std::istream* in = nullptr;
    // An environment variable's value; nothing when it is not set.
    std::function<std::optional<std::string>(const char* name)> env;
    // Raised when the user asks the command to stop (Ctrl-C, SIGTERM), or by
    // RaiseStop. Long waits register a StopWakeup instead of looking at it
    // again and again. Null: nobody can ask.
    const std::atomic<bool>* stop = nullptr;
};

// True once a stop was asked for.
inline bool StopRequested(const CliInput& input)
{
    return input.stop != nullptr && input.stop->load();
}

// Raises the stop request and runs the wake-ups registered for it, on this
// thread. Not for signal handlers.
void RaiseStop(std::atomic<bool>& stop);

// While it lives, runs wake() when the input's stop request is raised (by
// RaiseStop, Ctrl-C or SIGTERM), so a wait can sleep until its deadline
// instead of polling. wake() must not block. A request raised before the
// wake-up was registered is not announced: look at StopRequested after.
class StopWakeup {
public:
    StopWakeup(const CliInput& input, std::function<void()> wake);
    ~StopWakeup();
    StopWakeup(const StopWakeup&) = delete;
    StopWakeup& operator=(const StopWakeup&) = delete;

private:
    const std::atomic<bool>* m_stop;
    int m_id = 0;
};

// This process's standard input, environment and stop request (raised by
// the handlers InstallStopHandlers sets up).
CliInput ProcessInput();

// The first Ctrl-C (SIGINT) or SIGTERM raises the process's stop request
// instead of ending the process, so a command can end its work and report;
// a second one ends the process.
void InstallStopHandlers();
