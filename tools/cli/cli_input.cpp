// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli_input.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <map>
#include <system_error>
#include <mutex>
#include <thread>
#include <utility>

namespace {

// Lock-free, so the signal handler may store into it.
std::atomic<bool> g_stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// The handler only writes a byte here; a thread of ours reads it and runs
// the wake-ups, which a signal handler may not.
int g_signalPipe[2] = {-1, -1};

// The first signal asks the command to stop; a second one ends the process at
// once, for a user who does not want to wait for the report.
extern "C" void OnStopSignal(int signal)
{
    if (g_stopRequested.exchange(true)) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(g_signalPipe[1], &byte, 1);
}

struct WakeupRegistry {
    std::mutex lock;
    int nextId = 1;
    std::map<const std::atomic<bool>*, std::map<int, std::function<void()>>> wakeups;
};

WakeupRegistry& Registry()
{
    static WakeupRegistry registry;
    return registry;
}

void RunWakeups(const std::atomic<bool>* stop)
{
    WakeupRegistry& registry = Registry();
    std::lock_guard hold(registry.lock);
    const auto found = registry.wakeups.find(stop);
    if (found == registry.wakeups.end())
        return;
    for (const auto& [id, wake] : found->second)
        wake();
}

}  // namespace

void RaiseStop(std::atomic<bool>& stop)
{
    stop.store(true);
    RunWakeups(&stop);
}

StopWakeup::StopWakeup(const CliInput& input, std::function<void()> wake) : m_stop(input.stop)
{
    if (m_stop == nullptr)
        return;
    WakeupRegistry& registry = Registry();
    std::lock_guard hold(registry.lock);
    m_id = registry.nextId++;
    registry.wakeups[m_stop][m_id] = std::move(wake);
}

StopWakeup::~StopWakeup()
{
    if (m_stop == nullptr)
        return;
    WakeupRegistry& registry = Registry();
    std::lock_guard hold(registry.lock);
    auto found = registry.wakeups.find(m_stop);
    found->second.erase(m_id);
    if (found->second.empty())
        registry.wakeups.erase(found);
}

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
    if (pipe(g_signalPipe) != 0)
        return;  // Ctrl-C then ends the process as it always did
    // Lives as long as the process: it sleeps in read until a signal comes.
    try {
        std::thread([] {
            char byte = 0;
            while (read(g_signalPipe[0], &byte, 1) < 0) {
            }
            RunWakeups(&g_stopRequested);
        }).detach();
    } catch (const std::system_error&) {
        return;  // no thread, no handlers: Ctrl-C ends the process as it always did
    }
    struct sigaction action {};
    action.sa_handler = &OnStopSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking read is interrupted, so the stop is seen soon.
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}
