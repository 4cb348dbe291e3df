// SPDX-License-Identifier: GPL-3.0-or-later
#include "hearing_adapter.h"

#include <algorithm>

#include "adapter_collector.h"
#include "camera_adapters.h"
#include "discovery/device_record.h"
#include "every_adapter_discover.h"
#include "netcard/linux_adapter_reader.h"
#include "support/clock.h"

// Only Reply reports whose MacText equals mac matter; every other report is skipped.
HearingResult FindHearingAdapter(const std::string& mac, int seconds, const CliInput& input)
{
    LinuxAdapterReader reader;
    const std::vector<DiscoveryAdapter> adapters = UsableAdapters(reader);
    if (adapters.empty())
        return {HearingResult::Kind::NoAdapter, {}};

    AdapterCollector collector;
    const StopWakeup wakeOnStop(input, [&collector] { collector.Interrupt(); });
    AdapterSearch search(SystemClock());
    for (const DiscoveryAdapter& adapter : adapters)
        search.AddAdapter(adapter.name, adapter.ip, adapter.mask);
    if (!search.Start(&collector))
        return {HearingResult::Kind::Failed, {}};

    std::optional<DiscoveryAdapter> heard;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // Each matching reply caps the wait at 500 ms from now and never extends it; with seconds = 10
    // and a reply at 2 s, the search ends near 2.5 s even if more replies follow.
    while (!StopRequested(input) && std::chrono::steady_clock::now() < end) {
        const auto report = collector.Next(end);
        if (!report || report->kind != AdapterReport::Kind::Reply || MacText(*report->record) != mac)
            continue;
        const std::string ip(FieldText(report->record->szIP));
        // The first adapter that hears the camera is kept unless a later one's subnet holds its
        // address while the kept one's does not.
        if (!heard || (!SubnetHolds(*heard, ip) && SubnetHolds(report->adapter, ip)))
            heard = report->adapter;
        // The same search round may still bring it in on a better adapter.
        end = std::min(end, std::chrono::steady_clock::now() + std::chrono::milliseconds(500));
    }
    search.Stop();
    // A stop wins even when the camera was already heard.
    if (StopRequested(input))
        return {HearingResult::Kind::Stopped, {}};
    if (!heard)
        return {HearingResult::Kind::NotHeard, {}};
    return {HearingResult::Kind::Heard, *heard};
}
