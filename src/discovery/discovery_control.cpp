// SPDX-License-Identifier: GPL-3.0-or-later
#include "discovery/discovery_control.h"

DiscoveryStartResult StartDiscovery(CFindH264Cam& engine, CUpdateThread& worker, const std::string& bindIp,
                                    IDiscoveryOwner* owner)
{
    engine.SetBindIPAddr(bindIp);
    // The receive thread runs before the worker's first search, so the replies to it have a
    // reader. A failed listen leaves the worker unstarted.
    if (!engine.OpenListenThread(&OnDiscoveryNotify, owner))
        return DiscoveryStartResult::ListenFailed;
    // The worker's first search, at once, opens the socket.
    if (!worker.Start(owner, &engine))
        return DiscoveryStartResult::WorkerFailed;
    return DiscoveryStartResult::Started;
}

void StopDiscovery(CFindH264Cam& engine, CUpdateThread& worker)
{
    // The worker stops first, so no search can reopen the socket after ResetBeforeClose closes it.
    worker.StopWorker();
    engine.ResetBeforeClose();
    engine.CloseListenThread();
}
