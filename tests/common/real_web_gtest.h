// SPDX-License-Identifier: GPL-3.0-or-later
// GoogleTest helpers of the tests against real web servers: each server kind
// on an address of its own, and a start that skips the test where the server
// is not installed.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/real_web_server.h"

// Port 80 on an address of the kind's own, as a camera's.
inline const char* RealServerAddress(RealServerKind kind)
{
    return kind == RealServerKind::Lighttpd ? "127.0.3.1" : "127.0.3.2";
}

// "Lighttpd", "Busybox": for the names of parameterised tests.
inline std::string RealServerTestName(RealServerKind kind)
{
    return kind == RealServerKind::Lighttpd ? "Lighttpd" : "Busybox";
}

// Makes server a started server of the kind, or skips the test.
#define START_REAL_SERVER_OR_SKIP(server, kind)                                \
    do {                                                                       \
        const std::string missing = RealServerMissing(kind);                   \
        if (!missing.empty())                                                  \
            GTEST_SKIP() << missing;                                           \
        server = std::make_unique<RealWebServer>(kind, RealServerAddress(kind)); \
        std::string why;                                                       \
        ASSERT_TRUE(server->Start(&why)) << why;                               \
    } while (0)
