// SPDX-License-Identifier: GPL-3.0-or-later
#include "discovery/discovery_socket.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "discovery/find_h264_cam.h"
#include "support/interface_address.h"

namespace {

timeval Millis(int ms)
{
    return timeval{ms / 1000, (ms % 1000) * 1000};
}

// A UDP socket bound to address:port, or -1 with errno set.
int BoundSocket(in_addr address, uint16_t port, bool shared)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (shared) {
        const int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr = address;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

void SetReceiveOptions(int fd, int bufferBytes, bool force)
{
    const int on = 1;
    const timeval recvTimeout = Millis(DISCOVERY_RECV_TIMEOUT_MS);
    // Privileged processes may go past the kernel's limit; others get what it allows.
    if (!force || setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &bufferBytes, sizeof bufferBytes) != 0)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof bufferBytes);
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &recvTimeout, sizeof recvTimeout);
    setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
}

}  // namespace

bool OpenDiscoverySockets(in_addr address, int receiveBufferBytes, bool forceReceiveBuffer, DiscoverySockets& out,
                          int& error)
{
    out = DiscoverySockets{};
    int sock = BoundSocket(address, DISCOVERY_LOCAL_PORT, false);
    if (sock < 0)
        sock = BoundSocket(address, 0, false);
    if (sock < 0) {
        error = errno;
        return false;
    }
    const int on = 1;
    const timeval sendTimeout = Millis(DISCOVERY_SEND_TIMEOUT_MS);
    setsockopt(sock, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);
    SetReceiveOptions(sock, receiveBufferBytes, forceReceiveBuffer);

    // A socket bound to a unicast address never sees broadcasts, yet a camera
    // in another subnet answers by broadcast to our port: listen for those on a
    // second socket and keep only what arrives on the adapter's interface.
    // Every adapter searched from this computer has one on the same port, so
    // it is shared: the kernel gives each of them a copy of every broadcast.
    out.sockBroadcast = BoundSocket(in_addr{htonl(INADDR_BROADCAST)}, BoundPortOf(sock), true);
    if (out.sockBroadcast >= 0)
        SetReceiveOptions(out.sockBroadcast, receiveBufferBytes, forceReceiveBuffer);
    out.sock = sock;
    out.ifIndex = vistrel::InterfaceIndexOf(address);
    return true;
}

void CloseDiscoverySockets(DiscoverySockets& sockets)
{
    if (sockets.sock >= 0)
        close(sockets.sock);
    if (sockets.sockBroadcast >= 0)
        close(sockets.sockBroadcast);
    sockets = DiscoverySockets{};
}

uint16_t BoundPortOf(int fd)
{
    sockaddr_in local{};
    socklen_t len = sizeof local;
    if (fd < 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0)
        return 0;
    return ntohs(local.sin_port);
}
