// SPDX-License-Identifier: GPL-3.0-or-later
#include "camera_network.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "discovery/device_record.h"
#include "discovery/discovery_codec.h"
#include "discovery/find_h264_cam.h"

namespace {

bool ReadByte(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    char c = 0;
    return poll(&p, 1, timeoutMs) == 1 && read(fd, &c, 1) == 1;
}

void WriteByte(int fd)
{
    const char c = 'x';
    if (write(fd, &c, 1) != 1) {
        // The other side is gone; it will see the pipe closed.
    }
}

std::vector<uint8_t> SearchReplyBytes(const std::string& ip, uint8_t macLast)
{
    DeviceRecord r = ClearedRecord();
    PutFieldText(r.szIP, ip.c_str());
    PutFieldText(r.szMask, "255.255.255.0");
    PutFieldText(r.szVersion, "48.10.20.1");
    r.byMac[0] = 0x02;
    r.byMac[5] = macLast;
    r.nHttpPort = 80;
    std::vector<uint8_t> bytes(SEARCH_REPLY_SIZE, 0);
    const uint8_t header[] = {0x44, 0x48, 0x01, 0x08};
    std::memcpy(bytes.data(), header, 4);
    std::memcpy(bytes.data() + 4, &r, DEVICE_BLOCK_SIZE);
    return bytes;
}

}  // namespace

CameraNetwork::CameraNetwork(std::string adapter, std::string hostIp, std::string cameraIp, uint8_t macLast,
                             bool broadcastReplies)
    : m_adapter(std::move(adapter)),
      m_hostIp(std::move(hostIp)),
      m_cameraIp(std::move(cameraIp)),
      m_macLast(macLast),
      m_broadcast(broadcastReplies)
{
    int down[2], up[2];
    if (pipe2(down, O_CLOEXEC) != 0 || pipe2(up, O_CLOEXEC) != 0)
        return;
    m_child = fork();
    if (m_child == 0) {
        close(down[1]);
        close(up[0]);
        RunCamera(down[0], up[1]);
    }
    close(down[0]);
    close(up[1]);
    m_control = down[1];
    if (m_child < 0 || !ReadByte(up[0], 5000)) {
        close(up[0]);
        return;
    }
    const std::string peer = m_adapter + "c";
    const std::string command = "ip link add " + m_adapter + " type veth peer name " + peer + " && ip link set " +
                                peer + " netns " + std::to_string(m_child) + " && ip addr add " + m_hostIp +
                                "/24 dev " + m_adapter + " && ip link set " + m_adapter + " up";
    if (std::system(command.c_str()) == 0) {
        WriteByte(m_control);
        m_ready = ReadByte(up[0], 5000);
    }
    close(up[0]);
}

CameraNetwork::~CameraNetwork()
{
    if (m_control >= 0)
        close(m_control);
    if (m_child > 0) {
        // The child ends when the pipe closes; a kill covers one stuck in set-up.
        kill(m_child, SIGTERM);
        waitpid(m_child, nullptr, 0);
    }
    // Deleting one end deletes the pair; the far end left with its namespace.
    const std::string command = "ip link del " + m_adapter + " 2>/dev/null";
    if (std::system(command.c_str()) != 0) {
        // Gone already with the child's namespace.
    }
}

void CameraNetwork::RunCamera(int fromParent, int toParent)
{
    if (unshare(CLONE_NEWNET) != 0)
        _exit(1);
    WriteByte(toParent);
    if (!ReadByte(fromParent, 5000))
        _exit(1);
    const std::string peer = m_adapter + "c";
    const std::string command = "ip link set lo up && ip addr add " + m_cameraIp + "/24 dev " + peer +
                                " && ip link set " + peer + " up && ip route add default dev " + peer;
    if (std::system(command.c_str()) != 0)
        _exit(1);
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(DISCOVERY_CAMERA_PORT);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
        _exit(1);
    WriteByte(toParent);
    const std::vector<uint8_t> reply = SearchReplyBytes(m_cameraIp, m_macLast);
    for (;;) {
        pollfd fds[2] = {{fromParent, POLLIN, 0}, {fd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
            continue;
        if (fds[0].revents != 0)
            _exit(0);  // the test is done with this network
        uint8_t request[2048];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = recvfrom(fd, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n != 4 || request[2] != 0x01)
            continue;
        sockaddr_in to = from;
        if (m_broadcast)
            to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
        sendto(fd, reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
}
