// SPDX-License-Identifier: GPL-3.0-or-later
// Receives up to a batch of waiting datagrams with one system call, keeping for
// each its bytes, whether it was cut, and the interface it arrived on.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vistrel {

class DatagramBatch {
public:
    // slots datagrams of at most slotBytes each per Receive.
    DatagramBatch(size_t slots, size_t slotBytes);
    DatagramBatch(const DatagramBatch&) = delete;
    DatagramBatch& operator=(const DatagramBatch&) = delete;

    // Takes what is waiting on fd without blocking: the number of datagrams
    // (0 when none), or -1 with errno set on an error.
    int Receive(int fd);

    const uint8_t* Data(size_t i) const { return m_buffers.data() + i * m_slotBytes; }
    size_t Length(size_t i) const { return m_headers[i].msg_len; }
    // Longer than the slot: the bytes were cut and must not be trusted.
    bool Truncated(size_t i) const { return (m_headers[i].msg_hdr.msg_flags & MSG_TRUNC) != 0; }
    // Who sent it.
    const sockaddr_in& Sender(size_t i) const { return m_senders[i]; }
    // The index of the interface it arrived on (the socket needs IP_PKTINFO), 0 if unknown.
    unsigned ArrivalInterface(size_t i) const;

private:
    struct Control {
        alignas(cmsghdr) char bytes[CMSG_SPACE(sizeof(in_pktinfo))];
    };

    size_t m_slotBytes;
    std::vector<uint8_t> m_buffers;
    std::vector<iovec> m_iovecs;
    std::vector<sockaddr_in> m_senders;
    std::vector<Control> m_controls;
    std::vector<mmsghdr> m_headers;
};

}  // namespace vistrel
