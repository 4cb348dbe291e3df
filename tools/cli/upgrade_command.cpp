// SPDX-License-Identifier: GPL-3.0-or-later
// vistrel-cli upgrade: upgrade jobs for one camera or a list of them, a line
// for every status change, and a summary at the end.
#include "upgrade_command.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "batch_summary.h"
#include "batch_upgrade.h"
#include "camera_follower.h"
#include "cli.h"
#include "default_address.h"
#include "listed_adapter.h"
#include "upgrade_options.h"
#include "version_families.h"

int RunUpgradeWithClock(const std::vector<std::string>& args, const CliInput& input, std::ostream& out,
                        std::ostream& err, IClock& clock)
{
    UpgradeOptions options;
    if (!ParseUpgradeOptions(args, input, options, err))
        return CLI_BAD_ARGUMENTS;

    // --json wins over everything; otherwise a single --ip gives the plain lines, and any list
    // gives address-prefixed lines.
    const ProgressFormat format = options.json    ? ProgressFormat::Json
                                  : options.single ? ProgressFormat::Single
                                                   : ProgressFormat::Batch;
    const std::string version(ConnText(options.settings.task.szVersion));
    // The version family check runs only for a smart upgrade to a named version; it can let the
    // upgrade go ahead, refuse the command line, or stop before any camera is touched.
    if (options.settings.task.nMode == UPGD_MODE_SMART && !version.empty()) {
        switch (CheckVersionFamilies(options.cameras, options.settings, version, input, err)) {
        case FamilyCheck::Agreed: break;
        case FamilyCheck::Refused: return CLI_BAD_ARGUMENTS;
        case FamilyCheck::Stopped:
            err << "vistrel-cli upgrade: stopped before any camera was upgraded\n";
            return CLI_STOPPED;
        }
    }
    ProgressPrinter printer(out, format);
    // Only DHCP cameras of a discovery list can move; --ip alone runs no discovery.
    std::optional<CameraFollower> follower;
    // A follower is started only if at least one camera can move; otherwise the batch runs without
    // one.
    if (std::any_of(options.cameras.begin(), options.cameras.end(), IsFollowed)) {
        std::string bindIp = options.bindIp;
        if (bindIp.empty()) {
            // Followed on the adapter the list heard them on.
            std::vector<std::string> names;
            // One name per camera, in the list's order, with an empty name for cameras that are
            // not followed, so that only the followed cameras decide the adapter.
            for (const BatchCamera& camera : options.cameras)
                names.push_back(IsFollowed(camera) ? camera.adapter : std::string());
            std::string why, note;
            if (!ListedAdapterAddress(names, bindIp, why, note)) {
                err << "vistrel-cli upgrade: " << why << "; nothing was sent\n";
                return CLI_FAILED;
            }
            if (!note.empty())
                err << "vistrel-cli upgrade: " << note << '\n';
        }
        // When no adapter address is found either way, the default bind address is used.
        follower.emplace(bindIp.empty() ? DefaultBindAddress() : bindIp, clock, err);
        // If the follower cannot start, the upgrade still runs; it just does not follow cameras
        // that move.
        if (!follower->Start())
            follower.reset();
    }
    const BatchOutcome outcome = RunBatchUpgrade(options.cameras, options.settings, printer, input, clock,
                                                 follower ? &*follower : nullptr);
    if (follower)
        follower->Stop();
    if (options.json)
        PrintSummaryJson(out, outcome.results, outcome.stopped);
    else
        PrintSummaryTable(out, outcome.results);

    // Counted once here, and used both for the stopped message and to decide the exit code.
    const auto upgraded =
        static_cast<size_t>(std::count_if(outcome.results.begin(), outcome.results.end(), IsUpgraded));
    if (outcome.stopped) {
        err << "vistrel-cli upgrade: stopped; " << upgraded << " of " << outcome.results.size()
            << " cameras upgraded\n";
        return CLI_STOPPED;
    }
    // Exit codes: CLI_STOPPED when stopped, CLI_OK when every camera upgraded, CLI_SAME_VERSION
    // when the rest came back with the version they had, and CLI_FAILED otherwise.
    if (upgraded == outcome.results.size())
        return CLI_OK;
    const auto same =
        static_cast<size_t>(std::count_if(outcome.results.begin(), outcome.results.end(), IsSameVersion));
    if (options.single) {
        // With a single --ip there is exactly one camera, so its result alone explains the
        // outcome.
        const JobResult& result = outcome.results.front();
        err << "vistrel-cli upgrade: ended with " << ResultName(result) << ": " << ResultMeaning(result) << '\n';
    } else if (upgraded + same == outcome.results.size()) {
        err << "vistrel-cli upgrade: " << same << " of " << outcome.results.size()
            << " cameras came back with the version they had\n";
    } else {
        // For example, 5 cameras with 3 upgraded and 1 unchanged prints 1 of 5 cameras failed, and
        // the command returns CLI_FAILED.
        err << "vistrel-cli upgrade: " << outcome.results.size() - upgraded - same << " of "
            << outcome.results.size() << " cameras failed\n";
    }
    return upgraded + same == outcome.results.size() ? CLI_SAME_VERSION : CLI_FAILED;
}

int RunUpgrade(const std::vector<std::string>& args, const CliInput& input, std::ostream& out, std::ostream& err)
{
    return RunUpgradeWithClock(args, input, out, err, SystemClock());
}
