// SPDX-License-Identifier: GPL-3.0-or-later
// vistrel-traceview: shows the program's trace lines as they come.
//
//   vistrel-traceview [--fallback | --version]
//
// Listens under the primary viewer name (or the fallback name) and prints each
// line on standard output until interrupted.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "support/trace.h"
#include "vistrel_version.h"

int main(int argc, char** argv)
{
    const char* name = TRACE_VIEWER_PRIMARY;
    // --fallback switches to the fallback name. --version prints and exits 0 even when it comes
    // after --fallback. Any other argument prints the usage and exits 2.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--fallback") == 0) {
            name = TRACE_VIEWER_FALLBACK;
        } else if (std::strcmp(argv[i], "--version") == 0) {
            std::puts("vistrel-traceview " VISTREL_VERSION);
            return 0;
        } else {
            std::fprintf(stderr, "usage: vistrel-traceview [--fallback | --version]\n");
            return 2;
        }
    }

    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr;
    const socklen_t len = vistrel::TraceViewerAddress(name, &addr);
    // A failed socket call and a failed bind both report errno and exit 1.
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&addr), len) != 0) {
        std::fprintf(stderr, "vistrel-traceview: cannot listen as \"%s\": %s\n", name, std::strerror(errno));
        return 1;
    }
    // The notice goes to standard error, so standard output carries only trace text.
    std::fprintf(stderr, "vistrel-traceview: listening as \"%s\"\n", name);

    char buf[sizeof(TraceDatagramHeader) + TRACE_MAX_CHARS + 1];
    for (;;) {
        // A recv interrupted by a signal is retried. Any other receive error ends the program with
        // 1.
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return 1;
        TraceDatagramHeader header;
        // A datagram shorter than the header is dropped.
        if (static_cast<size_t>(n) < sizeof header)
            continue;
        // The header is copied out, because buf is a char array with no alignment for the header
        // type.
        std::memcpy(&header, buf, sizeof header);
        const size_t textLen = static_cast<size_t>(n) - sizeof header;
        // A datagram is kept only when its tag matches and cbData equals the number of bytes after
        // the header.
        if (header.dwData != TRACE_COPYDATA_TAG || header.cbData != textLen)
            continue;
        // The text is written exactly as received, with no newline added, and flushed so it
        // appears at once.
        std::fwrite(buf + sizeof header, 1, textLen, stdout);
        std::fflush(stdout);
    }
}
