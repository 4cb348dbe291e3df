// SPDX-License-Identifier: GPL-3.0-or-later
#include "discover_command.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>

#include "app/camera_table.h"
#include "app/export_list.h"
#include "app/memory_camera_list.h"
#include "camera_output.h"
#include "cli.h"
#include "default_address.h"
#include "onvif_site.h"
#include "discovery/discovery_control.h"
#include "discovery/discovery_messages.h"
#include "every_adapter_discover.h"
#include "every_adapter_watch.h"

namespace {

// Used when no --seconds is given for a listing. A watch without --seconds has no deadline.
constexpr int kDefaultSeconds = 5;
// 86400 seconds, one day. ParseSeconds' limit of six digits (at most 999999) keeps std::stoi in
// int range before this bound is checked.
constexpr int kMaxSeconds = 24 * 3600;

const char* const kUsage =
    "usage: vistrel-cli discover [--bind ADDR] [--seconds N] [--json] [--export FILE] [--watch] [--onvif]\n";

struct DiscoverOptions {
    std::string bindIp;
    std::optional<int> seconds;
    bool json = false;
    bool watch = false;
    bool onvif = false;
    std::string exportPath;
};

// Only 1 to 6 decimal digits pass the first test, so std::stoi cannot throw. Signs, spaces and "0"
// are refused, and leading zeros are accepted: "0005" gives 5.
std::optional<int> ParseSeconds(const std::string& text)
{
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int value = std::stoi(text);
    if (value < 1 || value > kMaxSeconds)
        return std::nullopt;
    return value;
}

// Options are read left to right, and a repeated option overwrites the earlier one: two --bind
// keep the last. The first error prints its message and ends parsing with false.
bool ParseOptions(const std::vector<std::string>& args, DiscoverOptions& options, std::ostream& err)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A value-taking option given as the last argument fails its own branch and falls through
        // to the "needs a value" branch below.
        const bool hasValue = i + 1 < args.size();
        if (arg == "--json") {
            options.json = true;
        } else if (arg == "--watch") {
            options.watch = true;
        } else if (arg == "--onvif") {
            options.onvif = true;
        } else if (arg == "--bind" && hasValue) {
            // inet_pton with AF_INET accepts only dotted-decimal IPv4 with four parts, so host
            // names and shortened forms are refused here.
            options.bindIp = args[++i];
            in_addr parsed{};
            if (inet_pton(AF_INET, options.bindIp.c_str(), &parsed) != 1) {
                err << "vistrel-cli discover: --bind needs an IPv4 address such as 192.168.1.20, not '"
                    << options.bindIp << "'\n";
                return false;
            }
        } else if (arg == "--seconds" && hasValue) {
            const auto seconds = ParseSeconds(args[++i]);
            if (!seconds) {
                err << "vistrel-cli discover: --seconds needs a whole number from 1 to " << kMaxSeconds << ", not '"
                    << args[i] << "'\n";
                return false;
            }
            options.seconds = *seconds;
        } else if (arg == "--export" && hasValue) {
            options.exportPath = args[++i];
            if (options.exportPath.empty()) {
                err << "vistrel-cli discover: --export needs a file name\n";
                return false;
            }
        } else if (arg == "--bind" || arg == "--seconds" || arg == "--export") {
            err << "vistrel-cli discover: " << arg << " needs a value\n";
            return false;
        } else {
            err << "vistrel-cli discover: unknown option '" << arg << "'\n" << kUsage;
            return false;
        }
    }
    // A watch has no end at which to write the list.
    if (options.watch && !options.exportPath.empty()) {
        err << "vistrel-cli discover: --export does not go with --watch\n" << kUsage;
        return false;
    }
    return true;
}

// The cameras that answered until the source ended, listed (and exported) by
// the window's rules: one row per MAC and address, aged out by refreshes. A
// stop ends the search early; what was found so far is listed all the same.
int ListCameras(DiscoverySource& source, const DiscoverOptions& options, std::ostream& out, std::ostream& err)
{
    // The window's camera table backed by memory rows and a window that ignores updates. The
    // command therefore merges, keys and ages replies exactly as the main window does.
    MemoryCameraList rows;
    NoWindow window;
    CCameraTable cameras(rows, window);
    bool answered = false;
    int failure = 0;
    // Ends when Next returns nothing: the deadline has passed or a stop was asked for. The cameras
    // found so far are still listed.
    while (auto report = source.Next()) {
        if (report->kind == ReportKind::Refresh) {
            cameras.RefreshTable();
        } else if (report->kind == ReportKind::SearchReply) {
            answered = true;
            cameras.AddOrUpdateDevice(*report->record);
        } else if (report->kind == ReportKind::WorkerFailure) {
            // Only the last worker failure is kept. A send failure does not end the loop, since
            // later sends or replies may still come.
            failure = report->code;
            if (failure == DISCOVERY_EVENT_SOCKET_FAILED)
                break;  // the address cannot be bound: waiting will not help
        }
        // A set result answers nobody here: discover sends no set request.
    }
    // Read once after the loop and used for whichever failure message follows.
    const int lastError = source.engine.LastError();

    if (failure == DISCOVERY_EVENT_SOCKET_FAILED) {
        err << "vistrel-cli discover: cannot open the discovery socket on " << source.bindIp << ": "
            << std::strerror(lastError) << '\n';
        return CLI_FAILED;
    }
    // A send failure is fatal only when no camera answered. With even one reply, the list is
    // printed and the exit code is 0.
    if (failure == DISCOVERY_EVENT_SEND_FAILED && !answered) {
        err << "vistrel-cli discover: cannot send the search request from " << source.bindIp << ": "
            << std::strerror(lastError) << '\n';
        return CLI_FAILED;
    }
    // The bind address is appended even when LocalIPv4Addresses already holds it, so a camera
    // claiming it counts as a conflict with this computer.
    std::vector<std::string> computer = LocalIPv4Addresses();
    computer.push_back(source.bindIp);
    const CameraConflicts conflicts = FindCameraConflicts(cameras.Devices(), computer);
    std::optional<OnvifSite> site;
    // Pairing runs only when the ONVIF search ran. Otherwise onvif stays null and the output has
    // no ONVIF rows.
    if (source.onvif)
        site = PairOnvifCameras(cameras.Devices(), source.onvif->Cameras());
    const OnvifSite* onvif = site ? &*site : nullptr;
    if (options.json)
        PrintCameraJson(out, cameras.Devices(), conflicts, onvif);
    else
        PrintCameraLines(out, cameras.Devices(), conflicts, onvif);
    // The export comes after printing, so the list is on out even when the write fails with exit
    // code 1. errno is read straight after WriteExportFile.
    if (!options.exportPath.empty() && !WriteExportFile(options.exportPath, cameras.Devices())) {
        err << "vistrel-cli discover: cannot write the camera list to " << options.exportPath << ": "
            << std::strerror(errno) << '\n';
        return CLI_FAILED;
    }
    return CLI_OK;
}

}  // namespace

// Each pass checks the stop flag and the deadline, then waits at most one hour. With a watch's end
// of time_point::max, the wait is capped at now + 1 h and the loop simply goes round again. An
// empty result from the collector (a timeout or an interrupt) also loops back, so the checks
// decide when to finish.
std::optional<DiscoveryReport> DiscoverySource::Next()
{
    // A stop interrupts the collector's wait (see RunDiscoverWithClock); an
    // hour at a time keeps a watch's endless deadline within what the wait takes.
    for (;;) {
        if (StopRequested(input))
            return std::nullopt;
        const auto now = std::chrono::steady_clock::now();
        if (now >= end)
            return std::nullopt;
        if (auto report = collector.Next(std::min(end, now + std::chrono::hours(1))))
            return report;
    }
}

int RunDiscover(const std::vector<std::string>& args, const CliInput& input, std::ostream& out, std::ostream& err)
{
    return RunDiscoverWithClock(args, input, out, err, SystemClock());
}

int RunDiscoverWithClock(const std::vector<std::string>& args, const CliInput& input, std::ostream& out,
                         std::ostream& err, IClock& workerClock, std::chrono::milliseconds onvifProbeInterval)
{
    DiscoverOptions options;
    if (!ParseOptions(args, options, err))
        return CLI_BAD_ARGUMENTS;
    // Without --bind every adapter is searched at once (probed for ONVIF
    // cameras too with --onvif); a watch follows them as they come and go.
    if (options.bindIp.empty() && !options.watch)
        return ListOnEveryAdapter({options.seconds.value_or(kDefaultSeconds), options.json, options.exportPath,
                                   options.onvif, onvifProbeInterval},
                                  input, out, err, workerClock);
    if (options.bindIp.empty()) {
        auto until = std::chrono::steady_clock::time_point::max();
        if (options.seconds)
            until = std::chrono::steady_clock::now() + std::chrono::seconds(*options.seconds);
        return WatchEveryAdapter(options.json, until, input, out, err, workerClock, options.onvif, onvifProbeInterval);
    }

    DiscoveryCollector collector;
    // Declared after collector, so it is destroyed first and unregisters the interrupt before the
    // collector goes away. It is registered before discovery starts, so a Ctrl-C during the search
    // wakes Next's wait.
    const StopWakeup wakeOnStop(input, [&collector] { collector.Interrupt(); });
    CFindH264Cam engine;
    CUpdateThread worker(workerClock);
    const DiscoveryStartResult started = StartDiscovery(engine, worker, options.bindIp, &collector);
    // StopDiscovery runs even when the start failed, so whatever did start is stopped before
    // returning.
    if (started != DiscoveryStartResult::Started) {
        StopDiscovery(engine, worker);
        err << "vistrel-cli discover: cannot start the "
            << (started == DiscoveryStartResult::ListenFailed ? "receive thread" : "discovery worker")
            << " (too many threads or too little memory?)\n";
        return CLI_FAILED;
    }

    // Constructed even without --onvif, so the Stop call at the end is unconditional. Only Start
    // depends on the option.
    OnvifSearch onvif(collector);
    if (options.onvif && !onvif.Start(options.bindIp, onvifProbeInterval)) {
        StopDiscovery(engine, worker);
        err << "vistrel-cli discover: cannot start the ONVIF search on " << options.bindIp << ": "
            << onvif.Error() << '\n';
        return CLI_FAILED;
    }

    // A watch runs until stopped unless --seconds says otherwise.
    auto end = std::chrono::steady_clock::time_point::max();
    // A listing always has a deadline (default 5 s). A watch has one only with --seconds, for
    // example "--watch --seconds 30" ends 30 s from here.
    if (!options.watch || options.seconds)
        end = std::chrono::steady_clock::now() + std::chrono::seconds(options.seconds.value_or(kDefaultSeconds));
    // onvif is non-null only with --onvif. ListCameras relies on that to decide whether to pair
    // ONVIF cameras.
    DiscoverySource source{collector, engine, options.bindIp, input, end, options.onvif ? &onvif : nullptr};
    const int result =
        options.watch ? WatchCameras(source, options.json, out, err) : ListCameras(source, options, out, err);
    // The ONVIF search is stopped before the engine and worker, on both the listing path and the
    // watch path.
    onvif.Stop();
    StopDiscovery(engine, worker);
    return result;
}
