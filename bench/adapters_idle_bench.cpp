// SPDX-License-Identifier: GPL-3.0-or-later
// Idle cost of searching several adapters with no camera answering: wake-ups
// per second and CPU of this process while the adapter monitor runs and one
// search covers 1 and then 6 adapters, and, for comparison, while 6 single-adapter engines (a receive
// thread and a worker each) search them. The adapters are veth pairs made in
// the private network. Figures are printed, never asserted.
//   adapters_idle_bench [SECONDS]   (inside the private network)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "discovery/adapter_search.h"
#include "discovery/discovery_control.h"
#include "discovery/find_h264_cam.h"
#include "netcard/adapter_monitor.h"
#include "proc_sample.h"
#include "support/private_network.h"

namespace {

constexpr int kAdapters = 6;

std::string AdapterIp(int i)
{
    return "10.40." + std::to_string(i) + ".1";
}

bool MakeAdapters()
{
    for (int i = 0; i < kAdapters; ++i) {
        const std::string name = "vbench" + std::to_string(i);
        const std::string command = "ip link add " + name + " type veth peer name " + name + "p && ip addr add " +
                                    AdapterIp(i) + "/24 dev " + name + " && ip link set " + name + "p up && ip link set " +
                                    name + " up";
        if (std::system(command.c_str()) != 0)
            return false;
    }
    return true;
}

class QuietOwner final : public IAdapterSearchOwner, public IDiscoveryOwner {
public:
    void PostOwnerMessage(uint32_t, uintptr_t) override {}
    void PostAdapterReply(std::unique_ptr<DeviceRecord>, const DiscoveryAdapter&) override {}
    void PostAdapterSetReply(int32_t, const DeviceRecord&, const DiscoveryAdapter&) override {}
    void PostAdapterFailure(const DiscoveryAdapter& adapter, int code) override
    {
        std::fprintf(stderr, "adapters_idle_bench: %s failed (%d)\n", adapter.ip.c_str(), code);
    }
    void PostSearchReply(std::unique_ptr<DeviceRecord>) override {}
    void PostSetResult(int32_t) override {}
};

void Measure(const char* what, int seconds)
{
    std::this_thread::sleep_for(std::chrono::seconds(2));  // past start-up and the first search
    const ProcSample before = ReadProcSample("self");
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const ProcSample after = ReadProcSample("self");
    const double span = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The measuring thread itself wakes once per sample.
    std::printf("%-44s %2d threads: %5.2f wake-ups/s, CPU %.3f %% of one core\n", what, after.threads,
                static_cast<double>(after.wakeups - before.wakeups) / span,
                static_cast<double>(after.cpuNs - before.cpuNs) / 1e9 / span * 100);
}

void SearchAll(int adapters, int seconds, QuietOwner& owner)
{
    // The adapter monitor runs too, as it will beside the search: it sleeps
    // until the kernel reports a change.
    AdapterMonitor monitor;
    monitor.Start([](const AdapterEvent&) {});
    AdapterSearch search;
    for (int i = 0; i < adapters; ++i)
        search.AddAdapter("vbench" + std::to_string(i), AdapterIp(i), "255.255.255.0");
    search.Start(&owner);
    const std::string what = "monitor and one search, " + std::to_string(adapters) + (adapters == 1 ? " adapter" : " adapters");
    Measure(what.c_str(), seconds);
    search.Stop();
    monitor.Stop();
}

void EnginePerAdapter(int seconds, QuietOwner& owner)
{
    std::vector<std::unique_ptr<CFindH264Cam>> engines;
    std::vector<std::unique_ptr<CUpdateThread>> workers;
    for (int i = 0; i < kAdapters; ++i) {
        engines.push_back(std::make_unique<CFindH264Cam>());
        workers.push_back(std::make_unique<CUpdateThread>());
        StartDiscovery(*engines.back(), *workers.back(), AdapterIp(i), &owner);
    }
    Measure("an engine and a worker each, 6 adapters", seconds);
    for (int i = 0; i < kAdapters; ++i)
        StopDiscovery(*engines[i], *workers[i]);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string why;
    if (!vistrel::InPrivateNetwork(&why)) {
        std::fprintf(stderr, "adapters_idle_bench: run it inside a private network (bench/run): %s\n", why.c_str());
        return 1;
    }
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
    if (!MakeAdapters()) {
        std::fprintf(stderr, "adapters_idle_bench: cannot make the adapters\n");
        return 1;
    }
    QuietOwner owner;
    std::printf("idle discovery with no camera over %d s each (the measuring thread adds %.2f wake-ups/s):\n", seconds,
                1.0 / seconds);
    SearchAll(1, seconds, owner);
    SearchAll(kAdapters, seconds, owner);
    EnginePerAdapter(seconds, owner);
    return 0;
}
