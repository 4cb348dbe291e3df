// SPDX-License-Identifier: GPL-3.0-or-later
// Host name lookup for the camera HTTP client, behind an interface so that a
// lookup that never answers can be staged, and run so that an abort or the
// request's time-out ends the wait for it.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <memory>
#include <string>

class IHostResolver {
public:
    virtual ~IHostResolver() = default;
    // The first IPv4 address of the name; false when it has none. May block
    // as long as the system's resolver does.
    virtual bool Resolve(const std::string& host, in_addr* address) = 0;
};

// getaddrinfo, IPv4 only.
std::shared_ptr<IHostResolver> SystemResolver();

// Runs resolver.Resolve(host) on a helper thread and waits for it in steps of
// stepMs, giving up when abort is raised or timeoutMs have passed. The helper
// is detached and holds its own share of the resolver and of the answer, so
// a lookup that is given up on finishes later without touching the caller.
// False when the name did not resolve in time (or the thread could not start).
bool ResolveWithin(const std::shared_ptr<IHostResolver>& resolver, const std::string& host, in_addr* address,
                   const std::atomic<int>& abort, long long timeoutMs, int stepMs);
