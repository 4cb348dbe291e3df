// SPDX-License-Identifier: GPL-3.0-or-later
// Reads what one discovery socket has queued, a batch at a time, for the
// receive threads of the single-adapter engine and of the several-adapter search.
#pragma once

#include <cerrno>

#include "support/datagram_batch.h"
#include "support/trace.h"

namespace vistrel {

// At most this many datagrams per socket per round, so one busy socket
// cannot starve the others or a stop.
constexpr int kMaxDatagramsPerRound = 512;

// Reads until the socket is empty, the round's share is taken or keepGoing()
// says stop. Datagrams cut by the buffer and empty ones are dropped; with
// ifIndex other than 0, so are those that arrived on another interface (a
// broadcast socket gets every adapter's copy). The rest go to
// handle(data, length, sender). Returns how many datagrams were read.
template <class KeepGoing, class Handle>
int DrainDatagrams(DatagramBatch& batch, int fd, unsigned ifIndex, KeepGoing keepGoing, Handle handle)
{
    int taken = 0;
    while (taken < kMaxDatagramsPerRound && keepGoing()) {
        const int n = batch.Receive(fd);
        if (n == 0)
            return taken;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // An ICMP error queued on the socket, for example: report it and go on.
            TraceMsg("\n recvfrom nRet=%d", -1);
            return taken;
        }
        taken += n;
        for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
            // Longer than the receive buffer: the datagram was cut, so it is
            // dropped as the socket would have failed the receive.
            if (batch.Truncated(i)) {
                TraceMsg("\n recvfrom nRet=%d", -1);
                continue;
            }
            // An empty datagram carries nothing; reading it is what matters, as
            // it would otherwise keep the socket readable forever.
            if (batch.Length(i) == 0)
                continue;
            if (ifIndex != 0 && batch.ArrivalInterface(i) != ifIndex)
                continue;
            handle(batch.Data(i), batch.Length(i), batch.Sender(i));
        }
    }
    return taken;
}

}  // namespace vistrel
