// SPDX-License-Identifier: GPL-3.0-or-later
// The owner of discovery (the main window, the command line): what the
// receive thread and the worker report reaches it with each kind kept apart, so
// a camera's set result can never pass for a search reply or a worker failure.
#pragma once

#include <cstdint>
#include <memory>

#include "discovery/device_record.h"
#include "discovery/discovery_codec.h"
#include "discovery/update_thread.h"

// Besides the worker's messages (WM_REFRESH_LIST, WM_DISCOVERY_EVENT 1 or 2),
// the receive thread's. Called on those threads: an implementation only queues.
class IDiscoveryOwner : public IUpdateOwner {
public:
    // A camera answered a search; the owner keeps or frees the record.
    virtual void PostSearchReply(std::unique_ptr<DeviceRecord> record) = 0;
    // A camera answered a set request: SET_OK, SET_ERR_AUTH or SET_ERR_RIGHTS.
    virtual void PostSetResult(int32_t nResult) = 0;
    // The same with the reply's device block, whose MAC tells which camera
    // answered when several requests are out at once.
    virtual void PostSetReply(int32_t nResult, const DeviceRecord& block)
    {
        (void)block;
        PostSetResult(nResult);
    }

protected:
    ~IDiscoveryOwner() = default;
};

// The engine's callback for an owner (user is the IDiscoveryOwner): passes
// search replies and the three set results on, writes a trace line for set
// result 5 and drops everything else, such as set results nobody can act on.
void OnDiscoveryNotify(ReplyKind kind, int32_t code, const DeviceRecord* record, void* user);
