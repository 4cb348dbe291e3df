// SPDX-License-Identifier: GPL-3.0-or-later
#include "every_adapter_discover.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <set>

#include "adapter_collector.h"
#include "app/camera_table.h"
#include "app/export_list.h"
#include "app/memory_camera_list.h"
#include "camera_adapters.h"
#include "camera_output.h"
#include "cli.h"
#include "default_address.h"
#include "discover_command.h"
#include "discovery/discovery_messages.h"
#include "every_adapter_onvif.h"
#include "netcard/linux_adapter_reader.h"
#include "onvif_site.h"

// Returns empty both when the reader fails and when no adapter is up; an adapter with several IPv4
// addresses yields one entry per address, each with its own mask.
std::vector<DiscoveryAdapter> UsableAdapters(IAdapterReader& reader)
{
    std::vector<AdapterDetail> details;
    std::vector<DiscoveryAdapter> adapters;
    if (!reader.ReadAdapters(details))
        return adapters;
    for (const AdapterDetail& detail : details) {
        if (!detail.up)
            continue;
        for (const auto& [ip, mask] : detail.ipv4)
            adapters.push_back({detail.name, ip, mask});
    }
    return adapters;
}

int ListOnEveryAdapter(const EveryAdapterOptions& options, const CliInput& input, std::ostream& out,
                       std::ostream& err, IClock& workerClock)
{
    LinuxAdapterReader reader;
    const std::vector<DiscoveryAdapter> adapters = UsableAdapters(reader);
    if (adapters.empty()) {
        err << "vistrel-cli discover: no network adapter is up with an IPv4 address (loopback is not searched); "
               "use --bind ADDR\n";
        return CLI_FAILED;
    }

    AdapterCollector collector;
    // A stop interrupts the collector, so a Next waiting on the deadline returns early and the
    // loop rechecks StopRequested.
    const StopWakeup wakeOnStop(input, [&collector] { collector.Interrupt(); });
    AdapterSearch search(workerClock);
    for (const DiscoveryAdapter& adapter : adapters)
        search.AddAdapter(adapter.name, adapter.ip, adapter.mask);
    if (!search.Start(&collector)) {
        err << "vistrel-cli discover: cannot start the discovery threads (too many threads or too little memory?)\n";
        return CLI_FAILED;
    }
    EveryAdapterOnvif onvif;
    // ONVIF failures on single adapters are only reported; the command fails only when no adapter
    // probes, and the adapter search already running is stopped first.
    if (options.onvif) {
        const bool probing = onvif.Start(adapters, options.onvifProbeInterval);
        for (const std::string& failure : onvif.Failures())
            err << "vistrel-cli discover: cannot start the ONVIF search on " << failure << '\n';
        if (!probing) {
            search.Stop();
            return CLI_FAILED;
        }
    }

    MemoryCameraList rows;
    NoWindow window;
    CCameraTable table(rows, window);
    CameraAdapters heardOn;
    std::set<std::string> failed;  // adapters whose socket cannot be opened
    bool answered = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(options.seconds);
    while (!StopRequested(input) && std::chrono::steady_clock::now() < end) {
        // An empty report means the wait timed out or was interrupted; the loop condition decides
        // whether to go on.
        const auto report = collector.Next(end);
        if (!report)
            continue;
        if (report->kind == AdapterReport::Kind::Refresh) {
            table.RefreshTable();
        } else if (report->kind == AdapterReport::Kind::Reply) {
            answered = true;
            table.AddOrUpdateDevice(*report->record);
            heardOn.Heard(MacText(*report->record), std::string(FieldText(report->record->szIP)), report->adapter);
        } else {
            err << "vistrel-cli discover: cannot "
                << (report->code == DISCOVERY_EVENT_SOCKET_FAILED ? "open the discovery socket on "
                                                                    : "send the search request from ")
                << report->adapter.name << " (" << report->adapter.ip << ")\n";
            // Only socket failures are counted, keyed by address, so failed sends never end the
            // search early; with three adapters, the loop breaks only once all three addresses
            // failed to open.
            if (report->code == DISCOVERY_EVENT_SOCKET_FAILED)
                failed.insert(report->adapter.ip);
            if (failed.size() == adapters.size())
                break;  // nothing left to search on
        }
    }
    search.Stop();
    const std::vector<AdapterOnvifCamera> heard = onvif.Cameras();  // a stopped search forgets them
    onvif.Stop();
    // Replies received before the last socket failed still get the listing printed.
    if (failed.size() == adapters.size() && !answered) {
        err << "vistrel-cli discover: no adapter could be searched\n";
        return CLI_FAILED;
    }

    // names runs parallel to cameras: each camera's adapter, looked up by its MAC text and
    // address.
    const std::vector<DeviceRecord>& cameras = table.Devices();
    std::vector<std::string> names;
    for (const DeviceRecord& camera : cameras)
        names.push_back(heardOn.AdapterOf(MacText(camera), std::string(FieldText(camera.szIP))));
    const CameraConflicts conflicts = FindCameraConflicts(cameras, LocalIPv4Addresses());
    std::optional<OnvifSite> site;
    if (options.onvif) {
        std::vector<onvif::OnvifCamera> found;
        for (const AdapterOnvifCamera& entry : heard)
            found.push_back(entry.camera);
        // The table's cameras are paired with the ONVIF ones, and otherAdapters gives the adapter
        // of each ONVIF-only camera in the order of site->others.
        site = PairOnvifCameras(cameras, found);
        site->otherAdapters = AdaptersOfOthers(site->others, heard);
    }
    // Null without onvif, so the printers get no ONVIF part.
    const OnvifSite* onvifSite = site ? &*site : nullptr;
    if (options.json)
        PrintCameraJson(out, cameras, conflicts, onvifSite, &names);
    else
        PrintCameraLines(out, cameras, conflicts, onvifSite, &names);
    // The export is written only after the listing is printed, so a write failure returns
    // CLI_FAILED with the output already on out.
    if (!options.exportPath.empty() && !WriteExportFile(options.exportPath, cameras)) {
        err << "vistrel-cli discover: cannot write the camera list to " << options.exportPath << ": "
            << std::strerror(errno) << '\n';
        return CLI_FAILED;
    }
    return CLI_OK;
}
