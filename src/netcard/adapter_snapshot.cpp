// SPDX-License-Identifier: GPL-3.0-or-later
#include "netcard/adapter_snapshot.h"

#include <arpa/inet.h>

#include "netcard/adapter_monitor.h"
#include "netcard/adapter_reader.h"

namespace {

// Builds the fields every event shares: the kind, the interface index, and the name and up flag
// taken from the state passed in. A caller that wants a leaving adapter reported down must pass a
// copy with up cleared.
AdapterEvent Event(AdapterEvent::Kind kind, unsigned index, const AdapterState& state)
{
    AdapterEvent event;
    event.kind = kind;
    event.name = state.name;
    event.index = index;
    event.up = state.up;
    return event;
}

// Same as Event, with the (address, mask) pair split into the event's address and mask texts.
AdapterEvent AddressEvent(AdapterEvent::Kind kind, unsigned index, const AdapterState& state,
                          const std::pair<std::string, std::string>& address)
{
    AdapterEvent event = Event(kind, index, state);
    event.address = address.first;
    event.mask = address.second;
    return event;
}

}  // namespace

// Walks `before` in index order and compares each surviving adapter's address set and up flag. It
// then walks `after` for indexes missing from `before`. Because both maps are ordered by index,
// events come out grouped per adapter, and newly added adapters come after all others. A changed
// name under the same index produces no event.
std::vector<AdapterEvent> DiffSnapshots(const AdapterSnapshot& before, const AdapterSnapshot& after)
{
    std::vector<AdapterEvent> events;
    for (const auto& [index, old] : before) {
        const auto found = after.find(index);
        if (found == after.end()) {
            // A copy with up cleared, so both the address removals and the Removed event report
            // the adapter down.
            AdapterState leaving = old;
            leaving.up = false;
            for (const auto& address : old.addresses)
                events.push_back(AddressEvent(AdapterEvent::Kind::AddressRemoved, index, leaving, address));
            events.push_back(Event(AdapterEvent::Kind::Removed, index, leaving));
            continue;
        }
        const AdapterState& now = found->second;
        // Addresses leave before the adapter is reported down and arrive after
        // it is reported up, so a listener never sees a usable address on an
        // adapter it believes down.
        for (const auto& address : old.addresses) {
            if (now.addresses.count(address) == 0)
                events.push_back(AddressEvent(AdapterEvent::Kind::AddressRemoved, index, now, address));
        }
        if (old.up != now.up)
            events.push_back(Event(now.up ? AdapterEvent::Kind::Up : AdapterEvent::Kind::Down, index, now));
        for (const auto& address : now.addresses) {
            if (old.addresses.count(address) == 0)
                events.push_back(AddressEvent(AdapterEvent::Kind::AddressAdded, index, now, address));
        }
    }
    for (const auto& [index, now] : after) {
        if (before.count(index) != 0)
            continue;
        events.push_back(Event(AdapterEvent::Kind::Added, index, now));
        for (const auto& address : now.addresses)
            events.push_back(AddressEvent(AdapterEvent::Kind::AddressAdded, index, now, address));
    }
    return events;
}

bool ReadSnapshot(IAdapterReader& reader, AdapterSnapshot& snapshot)
{
    std::vector<AdapterDetail> adapters;
    if (!reader.ReadAdapters(adapters))
        return false;
    // The snapshot is cleared only after a successful read, so a failed read leaves the caller's
    // previous snapshot intact.
    snapshot.clear();
    for (const AdapterDetail& adapter : adapters) {
        // Keyed by index, so two details with the same index merge into one state. The later name
        // and up flag win, the addresses are joined, and duplicate (address, mask) pairs collapse
        // in the set.
        AdapterState& state = snapshot[adapter.index];
        state.name = adapter.name;
        state.up = adapter.up;
        for (const auto& address : adapter.ipv4)
            state.addresses.insert(address);
    }
    return true;
}

std::string MaskFromPrefix(unsigned prefix)
{
    // Example: prefix 24 gives 1 shifted left by 8, which is 256; minus 1 is 0xff; the complement
    // is 0xffffff00, which prints as 255.255.255.0. Zero and 32 or more are handled apart because
    // shifting a 32-bit value by 32 is undefined in C++.
    const uint32_t bits = prefix == 0 ? 0 : prefix >= 32 ? 0xffffffffu : ~((1u << (32 - prefix)) - 1);
    // htonl puts the host-order bits into network order, the order in_addr holds.
    in_addr mask{htonl(bits)};
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &mask, text, sizeof text);
    return text;
}
