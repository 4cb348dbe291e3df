// SPDX-License-Identifier: GPL-3.0-or-later
// Collects an adapter monitor's events for the tests, as "kind name address"
// lines, and waits for them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "netcard/adapter_monitor.h"

class AdapterEventLog {
public:
    AdapterEventCallback Callback()
    {
        return [this](const AdapterEvent& event) {
            std::string line = std::string(AdapterEventKindName(event.kind)) + " " + event.name;
            if (!event.address.empty())
                line += " " + event.address + "/" + event.mask;
            line += event.up ? " up" : " down";
            std::lock_guard<std::mutex> lock(m_lock);
            m_lines.push_back(line);
            m_changed.notify_all();
        };
    }

    // The lines naming `name`, once `last` is among them (or the time is up).
    std::vector<std::string> WaitFor(const std::string& name, const std::string& last,
                                     std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait_for(lock, timeout, [&] {
            for (const std::string& line : m_lines) {
                if (line == last)
                    return true;
            }
            return false;
        });
        return OfLocked(name);
    }

    std::vector<std::string> Of(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return OfLocked(name);
    }

    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_lines.clear();
    }

private:
    // Lines are "KIND NAME [ADDRESS/MASK] up|down".
    std::vector<std::string> OfLocked(const std::string& name) const
    {
        std::vector<std::string> lines;
        for (const std::string& line : m_lines) {
            const size_t start = line.find(' ') + 1;
            if (line.compare(start, name.size() + 1, name + " ") == 0)
                lines.push_back(line);
        }
        return lines;
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
};
