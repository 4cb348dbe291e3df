// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/trace.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

size_t FormatInto(char (&buf)[TRACE_MAX_CHARS + 1], const char* format, va_list args)
{
    std::memset(buf, 0, sizeof buf);
    int n = std::vsnprintf(buf, sizeof buf, format, args);
    if (n < 0)
        return 0;
    return static_cast<size_t>(n) > TRACE_MAX_CHARS ? TRACE_MAX_CHARS : static_cast<size_t>(n);
}

// One socket for the whole process: sendto on a datagram socket is safe from
// several threads at once and every call carries its own destination.
int TraceSocket()
{
    static const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    return fd;
}

// Returns false only when no viewer of that name exists. A viewer that exists
// but cannot take the line right now counts as found: the line is dropped
// rather than making a discovery or upgrade thread wait on it.
bool DeliverTo(const char* viewer, const void* data, size_t size)
{
    sockaddr_un addr;
    const socklen_t addrLen = vistrel::TraceViewerAddress(viewer, &addr);
    if (addrLen == 0)
        return false;
    if (sendto(TraceSocket(), data, size, MSG_DONTWAIT | MSG_NOSIGNAL,
               reinterpret_cast<const sockaddr*>(&addr), addrLen) >= 0)
        return true;
    return errno != ECONNREFUSED && errno != ENOENT;
}

}  // namespace

void TraceMsg(const char* format, ...)
{
    if (TraceSocket() < 0)
        return;
    struct {
        TraceDatagramHeader header;
        char text[TRACE_MAX_CHARS + 1];
    } line;
    va_list args;
    va_start(args, format);
    const size_t len = FormatInto(line.text, format, args);
    va_end(args);
    line.header.dwData = TRACE_COPYDATA_TAG;
    line.header.cbData = static_cast<uint32_t>(len);
    const size_t size = sizeof line.header + len;
    if (!DeliverTo(TRACE_VIEWER_PRIMARY, &line, size))
        DeliverTo(TRACE_VIEWER_FALLBACK, &line, size);
}

namespace vistrel {

unsigned TraceViewerAddress(const char* viewer, sockaddr_un* addr)
{
    *addr = sockaddr_un{};
    addr->sun_family = AF_UNIX;
    const size_t nameLen = std::strlen(viewer);
    if (nameLen + 1 > sizeof addr->sun_path)
        return 0;
    std::memcpy(addr->sun_path + 1, viewer, nameLen);  // abstract namespace: leading zero byte
    return static_cast<unsigned>(offsetof(sockaddr_un, sun_path) + 1 + nameLen);
}

size_t FormatTraceLine(char (&buf)[TRACE_MAX_CHARS + 1], const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const size_t len = FormatInto(buf, format, args);
    va_end(args);
    return len;
}

}  // namespace vistrel
