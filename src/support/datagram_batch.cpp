// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/datagram_batch.h"

#include <cerrno>
#include <cstring>

namespace vistrel {

// One contiguous buffer in which slot i starts at i * slotBytes. For example, 8 slots of 32768
// bytes take 262144 bytes.
DatagramBatch::DatagramBatch(size_t slots, size_t slotBytes)
    : m_slotBytes(slotBytes),
      m_buffers(slots * slotBytes),
      m_iovecs(slots),
      m_senders(slots),
      m_controls(slots),
      m_headers(slots)
{
}

int DatagramBatch::Receive(int fd)
{
    // Every header is rebuilt before each call because recvmmsg overwrites msg_namelen,
    // msg_controllen, msg_flags and msg_len. Without this, lengths left from the last batch would
    // limit this one.
    for (size_t i = 0; i < m_headers.size(); ++i) {
        m_iovecs[i] = iovec{m_buffers.data() + i * m_slotBytes, m_slotBytes};
        msghdr& h = m_headers[i].msg_hdr;
        h = msghdr{};
        h.msg_name = &m_senders[i];
        h.msg_namelen = sizeof(sockaddr_in);
        h.msg_iov = &m_iovecs[i];
        h.msg_iovlen = 1;
        h.msg_control = m_controls[i].bytes;
        h.msg_controllen = sizeof m_controls[i].bytes;
        m_headers[i].msg_len = 0;
    }
    const int n = recvmmsg(fd, m_headers.data(), static_cast<unsigned>(m_headers.size()), MSG_DONTWAIT, nullptr);
    // An empty queue is reported as 0 datagrams. Any other failure returns -1 with errno left set.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return 0;
    return n;
}

unsigned DatagramBatch::ArrivalInterface(size_t i) const
{
    const msghdr& h = m_headers[i].msg_hdr;
    // Returns the index from the first IP_PKTINFO message. It gives 0 when the socket did not ask
    // for one or the kernel sent none; memcpy is used because CMSG_DATA need not be aligned for
    // in_pktinfo.
    for (const cmsghdr* c = CMSG_FIRSTHDR(&h); c != nullptr; c = CMSG_NXTHDR(const_cast<msghdr*>(&h),
                                                                             const_cast<cmsghdr*>(c))) {
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
            in_pktinfo info;
            std::memcpy(&info, CMSG_DATA(c), sizeof info);
            return static_cast<unsigned>(info.ipi_ifindex);
        }
    }
    return 0;
}

}  // namespace vistrel
