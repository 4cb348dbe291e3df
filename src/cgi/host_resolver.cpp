// SPDX-License-Identifier: GPL-3.0-or-later
#include "cgi/host_resolver.h"

#include <netdb.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

class GetAddrInfoResolver final : public IHostResolver {
public:
    bool Resolve(const std::string& host, in_addr* address) override
    {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
            return false;
        *address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
        freeaddrinfo(found);
        return true;
    }
};

// What a lookup shares between the helper that runs it and the caller that
// waits for it; whoever leaves last frees it.
struct Lookup {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    bool resolved = false;
    in_addr address{};
};

}  // namespace

std::shared_ptr<IHostResolver> SystemResolver()
{
    static const std::shared_ptr<IHostResolver> resolver = std::make_shared<GetAddrInfoResolver>();
    return resolver;
}

bool ResolveWithin(const std::shared_ptr<IHostResolver>& resolver, const std::string& host, in_addr* address,
                   const std::atomic<int>& abort, long long timeoutMs, int stepMs)
{
    if (abort)
        return false;
    auto lookup = std::make_shared<Lookup>();
    try {
        // Detached rather than joined: joining would make an abort wait for
        // the system resolver's own time-out, which is what this avoids.
        std::thread([lookup, resolver, host] {
            in_addr found{};
            const bool ok = resolver->Resolve(host, &found);
            std::lock_guard guard(lookup->lock);
            lookup->resolved = ok;
            lookup->address = found;
            lookup->finished = true;
            lookup->done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock guard(lookup->lock);
    while (!lookup->finished) {
        if (abort || std::chrono::steady_clock::now() >= deadline)
            return false;
        lookup->done.wait_for(guard, std::chrono::milliseconds(stepMs));
    }
    if (!lookup->resolved)
        return false;
    *address = lookup->address;
    return true;
}
