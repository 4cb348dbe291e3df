// SPDX-License-Identifier: GPL-3.0-or-later
#include "version_families.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "cgi/cgi_oper.h"
#include "cgi/cgi_url.h"
#include "discovery/device_record.h"
#include "support/utf8_text.h"

namespace {

constexpr int kVersionTimeout = 5;

// Each camera has one slot, written only by the thread that took that camera's index. A camera
// never reached because of a stop keeps CGI_RET_UNSET.
struct VersionRead {
    int code = CGI_RET_UNSET;
    std::string version;
};

}  // namespace

FamilyCheck CheckVersionFamilies(const std::vector<BatchCamera>& cameras, const BatchSettings& settings,
                                 const std::string& version, const CliInput& input, std::ostream& err)
{
    std::vector<VersionRead> reads(cameras.size());
    // The number of reader threads is the smaller of the camera count and parallel, with parallel
    // raised to at least 1. For example, 3 cameras with parallel 8 use 3 threads, and parallel 0
    // uses 1.
    const size_t readers = std::min<size_t>(cameras.size(), static_cast<size_t>(std::max(settings.parallel, 1)));
    // Each reader has its own CCgiOper, so the stop callback can abort every socket that is in
    // use.
    std::vector<std::unique_ptr<CCgiOper>> opers;
    for (size_t i = 0; i < readers; ++i)
        opers.push_back(std::make_unique<CCgiOper>());
    // Each fetch-and-increment of next hands out a distinct camera index, so no camera is read
    // twice.
    std::atomic<size_t> next{0};
    std::atomic<bool> stopped{false};
    {
        // A stop request cuts every request short; each reader then ends.
        StopWakeup wakeup(input, [&] {
            stopped = true;
            for (auto& oper : opers)
                oper->Sock().Abort();
        });
        // A stop that was already asked for returns before any thread starts.
        if (StopRequested(input))
            return FamilyCheck::Stopped;
        std::vector<std::thread> threads;
        for (size_t r = 0; r < readers; ++r) {
            threads.emplace_back([&, r] {
                for (size_t i = next++; i < cameras.size() && !stopped; i = next++) {
                    CameraConnInfo conn = settings.account;
                    PutConnText(conn.szHost, cameras[i].host);
                    conn.nPort = cameras[i].port;
                    const std::string url = cgi::CameraCgiUrl(conn, "get_status.cgi", false);
                    reads[i].code = opers[r]->ReadSysVer(url.c_str(), kVersionTimeout, reads[i].version);
                }
            });
        }
        // The threads are joined inside this block, so the wakeup that touches opers and stopped
        // is gone only after every reader has finished.
        for (std::thread& thread : threads)
            thread.join();
    }
    // After a stop some reads are missing, so no verdict is given.
    if (stopped || StopRequested(input))
        return FamilyCheck::Stopped;

    const int family = ClassifyFamily(version);
    bool refused = false;
    for (size_t i = 0; i < cameras.size(); ++i) {
        // A camera whose read failed is skipped. Only an answering camera whose family differs
        // from the version's family refuses the batch.
        if (reads[i].code != CGI_RET_OK || ClassifyFamily(reads[i].version) == family)
            continue;
        // The heading is written once, before the first mismatching camera.
        if (!refused)
            err << "vistrel-cli upgrade: --version " << vistrel::PrintableText(version)
                << " is not of every camera's family; nothing was sent:\n";
        refused = true;
        err << "  " << CameraLabel(cameras[i]) << " reports version " << vistrel::PrintableText(reads[i].version)
            << '\n';
    }
    if (refused)
        err << "vistrel-cli upgrade: upgrade the cameras of each family with their own --version, or leave "
               "--version out so each camera's own version is asked about\n";
    return refused ? FamilyCheck::Refused : FamilyCheck::Agreed;
}
