// SPDX-License-Identifier: GPL-3.0-or-later
// The sockets discovery opens on one adapter: one bound to its address (sends,
// and receives unicast replies) and one for the broadcast replies.
#pragma once

#include <netinet/in.h>

#include <cstdint>

struct DiscoverySockets {
    int sock = -1;           // bound to the adapter's address, port 8601 (or any port when taken)
    int sockBroadcast = -1;  // bound to 255.255.255.255 on the same port; -1 when it could not be had
    unsigned ifIndex = 0;    // the adapter's interface: broadcast replies from elsewhere are not its
};

// Opens both on address; false with errno's value in error when the first
// cannot be had.
bool OpenDiscoverySockets(in_addr address, int receiveBufferBytes, bool forceReceiveBuffer, DiscoverySockets& out,
                          int& error);
void CloseDiscoverySockets(DiscoverySockets& sockets);

// The local port a socket is bound to, 0 without one.
uint16_t BoundPortOf(int fd);
