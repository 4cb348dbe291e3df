// SPDX-License-Identifier: GPL-3.0-or-later
// A trace viewer for tests: listens under a viewer name and hands back the
// lines it receives. Viewer names belong to the network namespace, so tests
// using it run inside the private network.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "support/trace.h"

class FakeViewer {
public:
    explicit FakeViewer(const char* name)
    {
        m_fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr;
        const socklen_t len = vistrel::TraceViewerAddress(name, &addr);
        EXPECT_EQ(bind(m_fd, reinterpret_cast<const sockaddr*>(&addr), len), 0);
    }
    ~FakeViewer() { close(m_fd); }
    FakeViewer(const FakeViewer&) = delete;
    FakeViewer& operator=(const FakeViewer&) = delete;

    struct Line {
        TraceDatagramHeader header;
        std::string text;
    };

    // The next line whose text contains needle, skipping others; none if it
    // does not come within timeoutMs.
    std::optional<Line> NextContaining(const std::string& needle, int timeoutMs = 1000)
    {
        while (auto line = Next(timeoutMs)) {
            if (line->text.find(needle) != std::string::npos)
                return line;
        }
        return std::nullopt;
    }

    // The next line, if one arrives within timeoutMs.
    std::optional<Line> Next(int timeoutMs = 1000)
    {
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) != 1)
            return std::nullopt;
        char buf[4096];
        const ssize_t n = recv(m_fd, buf, sizeof buf, 0);
        if (n < static_cast<ssize_t>(sizeof(TraceDatagramHeader)))
            return std::nullopt;
        Line line;
        std::memcpy(&line.header, buf, sizeof line.header);
        line.text.assign(buf + sizeof line.header, static_cast<size_t>(n) - sizeof line.header);
        return line;
    }

private:
    int m_fd;
};
