// SPDX-License-Identifier: GPL-3.0-or-later
// Trace lines for the people who develop and support the program: each line goes
// to a local trace viewer when one is listening, and nowhere otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

// Tag carried in front of every delivered line ("twin" in memory order).
constexpr uint32_t TRACE_COPYDATA_TAG = 0x6E697774;
// Longest line; anything beyond is cut.
constexpr size_t TRACE_MAX_CHARS = 1023;

// Viewer names, tried in this order. On Linux each is an abstract-namespace
// datagram socket name; the first one that exists gets the line.
constexpr const char* TRACE_VIEWER_PRIMARY = "TraceWin TRACE Window";
constexpr const char* TRACE_VIEWER_FALLBACK = "MfxTraceWindow";

// One delivered line on the wire: the tag, the text length without a
// terminating zero, then the text. Both integers are little-endian.
struct TraceDatagramHeader {
    uint32_t dwData;
    uint32_t cbData;
};
static_assert(sizeof(TraceDatagramHeader) == 8);

// printf-style; safe from any thread; never blocks on a slow viewer and never
// reports a failure.
void TraceMsg(const char* format, ...) __attribute__((format(printf, 1, 2)));

struct sockaddr_un;

namespace vistrel {

// The socket address a viewer of that name listens on (abstract namespace);
// returns its length, 0 when the name is too long.
unsigned TraceViewerAddress(const char* viewer, sockaddr_un* addr);

// Formats into buf (TRACE_MAX_CHARS + 1 bytes, cleared first) and returns the
// length of the text, at most TRACE_MAX_CHARS.
size_t FormatTraceLine(char (&buf)[TRACE_MAX_CHARS + 1], const char* format, ...)
    __attribute__((format(printf, 2, 3)));

}  // namespace vistrel
