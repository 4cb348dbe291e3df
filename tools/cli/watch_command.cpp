// SPDX-License-Identifier: GPL-3.0-or-later
// vistrel-cli discover --watch: one line (or JSON object) per camera that
// appears, changes or leaves, until stopped.
#include <cstring>

#include "app/camera_table.h"
#include "app/memory_camera_list.h"
#include "camera_watch.h"
#include "cli.h"
#include "conflict_watch.h"
#include "default_address.h"
#include "discover_command.h"
#include "discovery/discovery_messages.h"
#include "onvif_watch.h"
#include "watch_output.h"

int WatchCameras(DiscoverySource& source, bool json, std::ostream& out, std::ostream& err)
{
    // The table applies the window's ageing rule; the watch turns its states into events.
    MemoryCameraList rows;
    NoWindow window;
    CCameraTable table(rows, window);
    CameraWatch watch;
    OnvifWatch onvifWatch;
    std::vector<std::string> computer = LocalIPv4Addresses();
    computer.push_back(source.bindIp);
    ConflictWatch conflicts(std::move(computer));
    bool sendFailing = false;
    while (auto report = source.Next()) {
        std::vector<WatchEvent> events;
        std::vector<OnvifWatchEvent> onvifEvents;
        if (report->kind == ReportKind::Onvif) {
            if (auto event = onvifWatch.OnEvent(report->onvifEvent, *report->onvifCamera, table.Devices()))
                onvifEvents.push_back(std::move(*event));
        } else if (report->kind == ReportKind::Refresh) {
            table.RefreshTable();
            events = watch.OnRefresh(table.Devices());
            onvifEvents = onvifWatch.OnRefresh(table.Devices());
            // Conflicts by the table the window would show, once its ageing has run.
            for (WatchEvent& event : conflicts.OnRefresh(table.Devices()))
                events.push_back(std::move(event));
            sendFailing = false;  // searches went out again
        } else if (report->kind == ReportKind::SearchReply) {
            table.AddOrUpdateDevice(*report->record);
            events = watch.OnReply(*report->record);
            conflicts.OnReply(*report->record);
        } else if (report->kind == ReportKind::WorkerFailure) {
            const int error = source.engine.LastError();
            if (report->code == DISCOVERY_EVENT_SOCKET_FAILED) {
                err << "vistrel-cli discover: cannot open the discovery socket on " << source.bindIp << ": "
                    << std::strerror(error) << '\n';
                return CLI_FAILED;
            }
            // The worker tries again every search; cameras that cannot be
            // reached meanwhile leave by the table's rule. Once per outage.
            if (!sendFailing)
                err << "vistrel-cli discover: cannot send the search request from " << source.bindIp << ": "
                    << std::strerror(error) << "; trying again\n";
            sendFailing = true;
        }
        if (!PrintWatchEvents(out, events, json) || !PrintWatchEvents(out, onvifEvents, json)) {
            // Ctrl-C while a write waits for a full pipe interrupts that write.
            if (StopRequested(source.input))
                break;
            err << "vistrel-cli discover: cannot write the events\n";
            return CLI_FAILED;
        }
    }
    if (!StopRequested(source.input))
        return CLI_OK;
    const size_t count = watch.Count() + onvifWatch.Count();
    err << "vistrel-cli discover: stopped with " << count << (count == 1 ? " camera" : " cameras") << " on the LAN\n";
    return CLI_STOPPED;
}
