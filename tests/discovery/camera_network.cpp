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

extern char** environ;

namespace {

// The child's copy of the program finds its role in the environment and the
// pipes to the test at fixed descriptors.
constexpr const char* kCameraRole = "VISTREL_TEST_CAMERA_NETWORK";
constexpr int kFromParentFd = 3;
constexpr int kToParentFd = 4;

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
    // The child runs this program afresh (see kCameraRole below) instead of
    // going on from a copy of a process with threads: only async-signal-safe
    // calls between fork and exec, so everything is made before.
    const std::string role = std::string(kCameraRole) + "=" + m_adapter + "," + m_cameraIp + "," +
                             std::to_string(m_macLast) + "," + (m_broadcast ? "1" : "0");
    std::vector<char*> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
        environment.push_back(*entry);
    environment.push_back(const_cast<char*>(role.c_str()));
    environment.push_back(nullptr);
    char self[] = "/proc/self/exe";
    char* const arguments[] = {self, nullptr};
    m_child = fork();
    if (m_child == 0) {
        // dup2 leaves the copies open across exec; the pipes are first moved
        // clear of the fixed numbers, which one of them may hold.
        const int from = fcntl(down[0], F_DUPFD, 10);
        const int to = fcntl(up[1], F_DUPFD, 10);
        if (from < 0 || to < 0 || dup2(from, kFromParentFd) < 0 || dup2(to, kToParentFd) < 0)
            _exit(1);
        execve(self, arguments, environment.data());
        _exit(127);
    }
    close(down[0]);
    close(up[1]);
    m_control = down[1];
    if (m_child < 0 || !ReadByte(up[0], 10000)) {
        close(up[0]);
        return;
    }
    const std::string peer = m_adapter + "c";
    const std::string command = "ip link add " + m_adapter + " type veth peer name " + peer + " && ip link set " +
                                peer + " netns " + std::to_string(m_child) + " && ip addr add " + m_hostIp +
                                "/24 dev " + m_adapter + " && ip link set " + m_adapter + " up";
    if (std::system(command.c_str()) == 0) {
        WriteByte(m_control);
        m_ready = ReadByte(up[0], 10000);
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

void CameraNetwork::BecomeCamera(const std::string& adapter, const std::string& cameraIp, uint8_t macLast,
                                 bool broadcast, int fromParent, int toParent)
{
    if (unshare(CLONE_NEWNET) != 0)
        _exit(1);
    WriteByte(toParent);
    if (!ReadByte(fromParent, 5000))
        _exit(1);
    const std::string peer = adapter + "c";
    const std::string command = "ip link set lo up && ip addr add " + cameraIp + "/24 dev " + peer +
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
    const std::vector<uint8_t> reply = SearchReplyBytes(cameraIp, macLast);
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
        if (broadcast)
            to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
        sendto(fd, reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
}

namespace {

// Runs before the tests' main: a copy of the program started as a camera
// network's child becomes the camera and never returns.
struct CameraRole {
    CameraRole()
    {
        const char* role = std::getenv(kCameraRole);
        if (role == nullptr)
            return;
        std::string fields = role;
        std::vector<std::string> parts;
        for (size_t start = 0, comma; start <= fields.size(); start = comma + 1) {
            comma = fields.find(',', start);
            if (comma == std::string::npos)
                comma = fields.size();
            parts.push_back(fields.substr(start, comma - start));
        }
        if (parts.size() != 4)
            _exit(1);
        unsetenv(kCameraRole);
        fcntl(kFromParentFd, F_SETFD, FD_CLOEXEC);
        fcntl(kToParentFd, F_SETFD, FD_CLOEXEC);
        CameraNetwork::BecomeCamera(parts[0], parts[1], static_cast<uint8_t>(std::atoi(parts[2].c_str())),
                                    parts[3] == "1", kFromParentFd, kToParentFd);
    }
} const g_cameraRole;

}  // namespace
