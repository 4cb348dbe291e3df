// SPDX-License-Identifier: GPL-3.0-or-later
#include "discovery/set_reply_filter.h"

#include <arpa/inet.h>

#include <cstring>
#include <string>

// The match data is built before the lock is taken, so only the list update runs under it.
bool SetReplyFilter::Remember(const DeviceRecord& record, const SetTarget& target)
{
    SentSet sentTo{};
    std::memcpy(sentTo.mac, record.byMac, sizeof sentTo.mac);
    // An empty current address marks a target without one, and FromTarget then accepts a reply
    // from any sender, checking only the MAC.
    sentTo.anyAddress = target.currentIp.empty();
    const std::string newIp(FieldText(record.szIP));
    // A new address that is not dotted IPv4 leaves newAddress zero, which FromTarget skips.
    if (inet_pton(AF_INET, newIp.c_str(), &sentTo.newAddress) != 1)
        sentTo.newAddress = in_addr{};
    if (!sentTo.anyAddress && inet_pton(AF_INET, target.currentIp.c_str(), &sentTo.address) != 1)
        return false;
    constexpr size_t kKeptTargets = 16;
    std::lock_guard lock(m_lock);
    // Sixteen are kept: the oldest is dropped to make room, so a seventeenth Remember forgets the
    // first.
    if (m_sent.size() >= kKeptTargets)
        m_sent.erase(m_sent.begin());
    m_sent.push_back(sentTo);
    return true;
}

bool SetReplyFilter::FromTarget(const DeviceRecord& block, const sockaddr_in& from)
{
    static constexpr uint8_t kNoMac[6] = {};
    // An all-zero MAC in the reply counts as none, and then every remembered request is tried on
    // its addresses alone.
    const bool carriesMac = std::memcmp(block.byMac, kNoMac, sizeof kNoMac) != 0;
    std::lock_guard lock(m_lock);
    for (const SentSet& sent : m_sent) {
        if (carriesMac && std::memcmp(block.byMac, sent.mac, sizeof sent.mac) != 0)
            continue;
        if (sent.anyAddress || sent.address.s_addr == from.sin_addr.s_addr ||
            (sent.newAddress.s_addr != 0 && sent.newAddress.s_addr == from.sin_addr.s_addr))
            return true;
    }
    return false;
}
