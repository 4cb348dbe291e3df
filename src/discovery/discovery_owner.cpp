// SPDX-License-Identifier: GPL-3.0-or-later
#include "discovery/discovery_owner.h"

#include <new>

#include "support/trace.h"

void OnDiscoveryNotify(ReplyKind kind, int32_t code, const DeviceRecord* record, void* user)
{
    auto* owner = static_cast<IDiscoveryOwner*>(user);
    // Both handled kinds need the record, so a null record is dropped just like a missing owner.
    if (owner == nullptr || record == nullptr)
        return;
    if (kind == ReplyKind::SearchReply) {
        // The record lives only during this call; without memory the reply is dropped.
        std::unique_ptr<DeviceRecord> copy(new (std::nothrow) DeviceRecord(*record));
        if (copy)
            owner->PostSearchReply(std::move(copy));
        return;
    }
    // Kinds other than SearchReply and SetReply, such as NotOurs and Other, reach no owner.
    if (kind != ReplyKind::SetReply)
        return;
    // Code 5 is only traced. Set codes other than 5 and the three results are dropped.
    if (code == 5)
        TraceMsg("\n 搜索完成");
    else if (code == SET_OK || code == SET_ERR_AUTH || code == SET_ERR_RIGHTS)
        owner->PostSetReply(code, *record);
}
