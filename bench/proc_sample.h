// SPDX-License-Identifier: GPL-3.0-or-later
// How often a process's threads woke up and how long they ran, read from
// /proc, for the idle benchmarks.
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <cstdlib>
#include <fstream>
#include <string>

struct ProcSample {
    unsigned long long wakeups = 0;  // context switches of every thread
    unsigned long long cpuNs = 0;    // time on a CPU of every thread
    int threads = 0;
};

inline unsigned long long CpuNsOf(const std::string& schedstatPath)
{
    std::ifstream in(schedstatPath);
    unsigned long long ns = 0;
    in >> ns;
    return ns;
}

inline unsigned long long SwitchesOf(const std::string& statusPath)
{
    std::ifstream in(statusPath);
    unsigned long long total = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
            total += std::strtoull(line.substr(line.find(':') + 1).c_str(), nullptr, 10);
    }
    return total;
}

// pid "self" for this process.
inline ProcSample ReadProcSample(const std::string& pid)
{
    ProcSample sample;
    const std::string base = "/proc/" + pid;
    if (DIR* tasks = opendir((base + "/task").c_str())) {
        while (dirent* entry = readdir(tasks)) {
            if (entry->d_name[0] == '.')
                continue;
            const std::string task = base + "/task/" + entry->d_name;
            sample.wakeups += SwitchesOf(task + "/status");
            sample.cpuNs += CpuNsOf(task + "/schedstat");
            ++sample.threads;
        }
        closedir(tasks);
    }
    return sample;
}
