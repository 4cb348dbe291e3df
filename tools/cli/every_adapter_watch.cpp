// SPDX-License-Identifier: GPL-3.0-or-later
#include "every_adapter_watch.h"

#include <arpa/inet.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>
#include <vector>

#include "adapter_collector.h"
#include "app/camera_table.h"
#include "app/memory_camera_list.h"
#include "camera_watch.h"
#include "cli.h"
#include "conflict_watch.h"
#include "default_address.h"
#include "discover_command.h"
#include "discovery/adapter_search.h"
#include "discovery/discovery_messages.h"
#include "netcard/adapter_monitor.h"
#include "onvif_across_adapters.h"
#include "onvif_watch.h"
#include "support/utf8_text.h"
#include "watch_output.h"

namespace {

using Usable = std::set<std::tuple<std::string, std::string, std::string>>;  // (name, address, mask)

// The addresses a search can use now: those of adapters that are up.
Usable UsableNow(const AdapterSnapshot& adapters)
{
    // A down adapter contributes nothing; each address of an up adapter becomes one tuple, so
    // Update can compare snapshots by value.
    Usable usable;
    for (const auto& [index, adapter] : adapters) {
        if (!adapter.up)
            continue;
        for (const auto& [address, mask] : adapter.addresses)
            usable.insert({adapter.name, address, mask});
    }
    return usable;
}

// Flushes each event at once; false when the stream has failed, which the watch loop treats as a
// write failure.
bool PrintAdapterEvent(std::ostream& out, bool up, const DiscoveryAdapter& adapter, bool json)
{
    const std::string time = LocalTimeStamp(std::chrono::system_clock::now());
    const char* event = up ? "adapter-up" : "adapter-down";
    if (json)
        out << "{\"event\": \"" << event << "\", \"time\": " << vistrel::JsonQuoted(time)
            << ", \"adapter\": " << vistrel::JsonQuoted(adapter.name) << ", \"ip\": " << vistrel::JsonQuoted(adapter.ip)
            << "}\n";
    else
        out << time << '\t' << event << '\t' << adapter.name << '\t' << adapter.ip << '\n';
    out.flush();
    return static_cast<bool>(out);
}

// The WS-Discovery searches, one per usable adapter, by address.
class OnvifProbes {
public:
    // The searches are keyed by adapter address; adding an address already present replaces and
    // destroys its earlier search.
    OnvifProbes(AdapterCollector& collector, std::chrono::milliseconds interval)
        : m_collector(collector), m_interval(interval)
    {
    }

    // False with the reason when the adapter's probe socket cannot be set up.
    bool Add(const DiscoveryAdapter& adapter, std::string& why)
    {
        onvif::WsDiscovery::Options options;
        if (inet_pton(AF_INET, adapter.ip.c_str(), &options.adapter) != 1 ||
            inet_pton(AF_INET, adapter.mask.c_str(), &options.mask) != 1) {
            why = "not an IPv4 address and mask";
            return false;
        }
        options.probeInterval = m_interval;
        auto discovery = std::make_unique<onvif::WsDiscovery>();
        // The callback holds the collector and a copy of the adapter, not this, and tags every
        // event with the adapter it came from.
        AdapterCollector& collector = m_collector;
        if (!discovery->Start(options, [&collector, adapter](onvif::WsdEvent event, const onvif::OnvifCamera& camera) {
                collector.PostOnvif(event, camera, adapter);
            })) {
            why = discovery->Error();
            return false;
        }
        m_probes[adapter.ip] = std::move(discovery);
        return true;
    }
    // Destroys that adapter's search; an unknown address is ignored.
    void Remove(const std::string& ip) { m_probes.erase(ip); }
    bool Has(const std::string& ip) const { return m_probes.count(ip) != 0; }

private:
    AdapterCollector& m_collector;
    std::chrono::milliseconds m_interval;
    std::map<std::string, std::unique_ptr<onvif::WsDiscovery>> m_probes;
};

// Turns the monitor's events into the collector's adapter-up and
// adapter-down reports, by what became usable or stopped being so.
class UsableAdapters {
public:
    UsableAdapters(AdapterMonitor& monitor, AdapterCollector& collector) : m_monitor(monitor), m_collector(collector) {}

    // Runs from the monitor's callback and once from the watching thread, hence the lock. Tuples
    // gone since the last call are posted as down first, then new ones as up; an address whose
    // mask changed becomes a down of the old tuple and an up of the new one.
    void Update()
    {
        std::lock_guard lock(m_lock);
        const Usable now = UsableNow(m_monitor.Current());
        for (const auto& [name, address, mask] : m_known) {
            if (now.count({name, address, mask}) == 0)
                m_collector.PostAdapterChange(false, {name, address, mask});
        }
        for (const auto& [name, address, mask] : now) {
            if (m_known.count({name, address, mask}) == 0)
                m_collector.PostAdapterChange(true, {name, address, mask});
        }
        // Keeping the new set means each change is posted once.
        m_known = now;
    }

private:
    AdapterMonitor& m_monitor;
    AdapterCollector& m_collector;
    std::mutex m_lock;
    Usable m_known;
};

}  // namespace

int WatchEveryAdapter(bool json, std::chrono::steady_clock::time_point end, const CliInput& input,
                      std::ostream& out, std::ostream& err, IClock& workerClock, bool onvif,
                      std::chrono::milliseconds onvifProbeInterval)
{
    // The collector is declared first, so the probes, monitor and search that post to it are
    // destroyed before it.
    AdapterCollector collector;
    OnvifProbes probes(collector, onvifProbeInterval);
    OnvifAcrossAdapters onvifCameras;
    OnvifWatch onvifWatch;
    const StopWakeup wakeOnStop(input, [&collector] { collector.Interrupt(); });
    AdapterMonitor monitor;
    UsableAdapters usable(monitor, collector);
    AdapterSearch search(workerClock);
    // When the monitor fails, the search is never started because of the short-circuit; the
    // monitor is stopped in either case.
    if (!monitor.Start([&usable](const AdapterEvent&) { usable.Update(); }) || !search.Start(&collector)) {
        monitor.Stop();
        err << "vistrel-cli discover: cannot start the discovery threads (too many threads or too little memory?)\n";
        return CLI_FAILED;
    }
    usable.Update();  // the adapters there already, as adapter-up events first
    // With no usable adapter the watch keeps running and waits for an adapter-up.
    if (UsableNow(monitor.Current()).empty())
        err << "vistrel-cli discover: no network adapter is up with an IPv4 address yet; waiting for one\n";

    MemoryCameraList rows;
    NoWindow window;
    CCameraTable table(rows, window);
    CameraWatch watch;
    ConflictWatch conflicts(LocalIPv4Addresses());
    int result = CLI_OK;
    while (!StopRequested(input) && std::chrono::steady_clock::now() < end) {
        // An empty report just loops back to recheck the stop and the end.
        const auto report = collector.Next(std::min(end, std::chrono::steady_clock::now() + std::chrono::hours(1)));
        if (!report)
            continue;
        // written records whether this report's output went out; the ONVIF events gathered below
        // are printed after the switch for every kind.
        bool written = true;
        std::vector<OnvifWatchEvent> onvifEvents;
        switch (report->kind) {
        case AdapterReport::Kind::AdapterUp: {
            search.AddAdapter(report->adapter.name, report->adapter.ip, report->adapter.mask);
            written = PrintAdapterEvent(out, true, report->adapter, json);
            std::string why;
            // A probe that cannot start is reported, but the adapter is still searched and the
            // watch goes on.
            if (onvif && !probes.Add(report->adapter, why))
                err << "vistrel-cli discover: cannot start the ONVIF search on " << report->adapter.name << " ("
                    << report->adapter.ip << "): " << why << '\n';
            break;
        }
        case AdapterReport::Kind::AdapterDown:
            // Its cameras leave as they age out, by the table's rule; its
            // ONVIF cameras at once, unless another adapter hears them.
            search.RemoveAdapter(report->adapter.ip);
            written = PrintAdapterEvent(out, false, report->adapter, json);
            // The probe is removed before Gone, so events still queued from it are dropped by the
            // Has check on Onvif reports.
            probes.Remove(report->adapter.ip);
            for (const auto& [event, camera] : onvifCameras.Gone(report->adapter.ip)) {
                if (auto change = onvifWatch.OnEvent(event, camera, table.Devices()))
                    onvifEvents.push_back(std::move(*change));
            }
            break;
        case AdapterReport::Kind::Onvif:
            if (!probes.Has(report->adapter.ip))
                break;  // from a search stopped since
            // Only a first sighting, a change to the owning adapter's copy, or the last adapter's
            // loss gets through to the ONVIF watch.
            if (auto change = onvifCameras.On(report->onvifEvent, *report->onvifCamera, report->adapter.ip)) {
                if (auto event = onvifWatch.OnEvent(change->first, change->second, table.Devices()))
                    onvifEvents.push_back(std::move(*event));
            }
            break;
        case AdapterReport::Kind::Refresh: {
            // The camera and conflict events of a refresh are printed together; the ONVIF watch
            // refreshes only with onvif.
            table.RefreshTable();
            std::vector<WatchEvent> events = watch.OnRefresh(table.Devices());
            for (WatchEvent& event : conflicts.OnRefresh(table.Devices()))
                events.push_back(std::move(event));
            written = PrintWatchEvents(out, events, json);
            if (onvif)
                onvifEvents = onvifWatch.OnRefresh(table.Devices());
            break;
        }
        case AdapterReport::Kind::Reply:
            // The table and the conflict watch take the reply before the camera watch turns it
            // into events.
            table.AddOrUpdateDevice(*report->record);
            conflicts.OnReply(*report->record);
            written = PrintWatchEvents(out, watch.OnReply(*report->record), json);
            break;
        case AdapterReport::Kind::Failure:
            // Failures are reported every time they happen and never end the watch.
            err << "vistrel-cli discover: cannot "
                << (report->code == DISCOVERY_EVENT_SOCKET_FAILED ? "open the discovery socket on "
                                                                    : "send the search request from ")
                << report->adapter.name << " (" << report->adapter.ip << "); trying again\n";
            break;
        }
        // The ONVIF events are printed before written is checked, so they go out even when an
        // earlier write failed.
        written = PrintWatchEvents(out, onvifEvents, json) && written;
        if (!written) {
            // A write that fails after a stop, as when the reader went away with it, ends the loop
            // with result still CLI_OK, which becomes CLI_STOPPED below.
            if (StopRequested(input))
                break;
            err << "vistrel-cli discover: cannot write the events\n";
            result = CLI_FAILED;
            break;
        }
    }
    monitor.Stop();
    search.Stop();
    if (result == CLI_OK && StopRequested(input)) {
        // The count adds the cameras of both watches; exactly one is reported as "camera".
        const size_t count = watch.Count() + onvifWatch.Count();
        err << "vistrel-cli discover: stopped with " << count << (count == 1 ? " camera" : " cameras")
            << " on the LAN\n";
        result = CLI_STOPPED;
    }
    return result;
}
