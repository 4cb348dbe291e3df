// SPDX-License-Identifier: GPL-3.0-or-later
#include "listed_adapter.h"

#include <set>

#include "every_adapter_discover.h"
#include "netcard/linux_adapter_reader.h"
#include "support/utf8_text.h"

// The first non-empty name is chosen; distinct other names go into a set, so the note lists them
// sorted. All-empty names return true with ip empty.
bool ListedAdapterAddress(const std::vector<std::string>& names, std::string& ip, std::string& why,
                          std::string& note)
{
    ip.clear();
    note.clear();
    std::string chosen;
    std::set<std::string> others;
    for (const std::string& name : names) {
        if (name.empty())
            continue;
        if (chosen.empty())
            chosen = name;
        else if (name != chosen)
            others.insert(name);
    }
    if (chosen.empty())
        return true;
    LinuxAdapterReader reader;
    // Only the chosen adapter's first usable address is taken, in UsableAdapters' order.
    for (const DiscoveryAdapter& adapter : UsableAdapters(reader)) {
        if (adapter.name == chosen) {
            ip = adapter.ip;
            break;
        }
    }
    if (ip.empty()) {
        why = "the list's cameras are on adapter " + vistrel::PrintableText(chosen) +
              ", which is not up with an IPv4 address now; plug it in or use --bind ADDR";
        return false;
    }
    // The other names are joined by commas, e.g. "eth1, wlan0", and then wrapped into the
    // sentence; why is set only when false is returned.
    for (const std::string& other : others)
        note += (note.empty() ? "" : ", ") + vistrel::PrintableText(other);
    if (!note.empty())
        note = "searching from " + vistrel::PrintableText(chosen) + " (" + ip + "); cameras listed on " + note +
               " may go unheard there (use one list per adapter)";
    return true;
}
