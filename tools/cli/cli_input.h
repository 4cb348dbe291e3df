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
    // Raised when the user asks the command to stop (Ctrl-C, SIGTERM); long
    // commands look at it at least every 100 ms. Null: nobody can ask.
    const std::atomic<bool>* stop = nullptr;
};

// True once a stop was asked for.
inline bool StopRequested(const CliInput& input)
{
    return input.stop != nullptr && input.stop->load();
}

// This process's standard input, environment and stop request (raised by
// the handlers InstallStopHandlers sets up).
CliInput ProcessInput();

// The first Ctrl-C (SIGINT) or SIGTERM raises the process's stop request
// instead of ending the process, so a command can end its work and report;
// a second one ends the process.
void InstallStopHandlers();
