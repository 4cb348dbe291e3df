// Trace delivery to viewers. Viewer names live in the network namespace, so
// these run inside the private network where no real viewer can interfere.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "support/trace.h"

namespace {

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

    struct Line {
        TraceDatagramHeader header;
        std::string text;
    };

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

TEST(Trace, WithoutAViewerNothingHappens)
{
    TraceMsg("\n nobody listens %d", 1);
    SUCCEED();
}

TEST(Trace, GoesToThePrimaryViewerOnlyWhenBothListen)
{
    FakeViewer primary(TRACE_VIEWER_PRIMARY);
    FakeViewer fallback(TRACE_VIEWER_FALLBACK);
    TraceMsg("\n SetBindIPAddr ip=%s", "192.168.1.20");
    const auto line = primary.Next();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text, "\n SetBindIPAddr ip=192.168.1.20");
    EXPECT_EQ(line->header.dwData, 0x6E697774u);
    EXPECT_EQ(line->header.cbData, line->text.size());
    EXPECT_FALSE(fallback.Next(100));
}

TEST(Trace, GoesToTheFallbackViewerWhenThePrimaryIsAbsent)
{
    FakeViewer fallback(TRACE_VIEWER_FALLBACK);
    TraceMsg("\r\n---%s---", "fallback");
    const auto line = fallback.Next();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text, "\r\n---fallback---");
}

TEST(Trace, LongLinesAreCutTo1023Characters)
{
    FakeViewer primary(TRACE_VIEWER_PRIMARY);
    const std::string text(2000, 'x');
    TraceMsg("%s", text.c_str());
    const auto line = primary.Next();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text, std::string(1023, 'x'));
    EXPECT_EQ(line->header.cbData, 1023u);
}

TEST(Trace, FormatTraceLineCountsNoTerminator)
{
    char buf[TRACE_MAX_CHARS + 1];
    EXPECT_EQ(vistrel::FormatTraceLine(buf, "\n error %d", 2), 9u);
    EXPECT_EQ(vistrel::FormatTraceLine(buf, "%s", ""), 0u);
}

}  // namespace
