// SPDX-License-Identifier: GPL-3.0-or-later
// main() of the Qt Test programs that open sockets: they run only inside the
// private network made by scripts/netns-run.
#pragma once

#include <QApplication>
#include <QTest>

#include <cstdio>
#include <string>

#include "support/private_network.h"

// Expands to a whole main() for one Qt Test class, used in place of QTEST_MAIN. The
// private-network check comes first and returns 1 before any QApplication exists, so a run outside
// scripts/netns-run opens no socket at all. InPrivateNetwork fills why with the reason, which goes
// into the message. Otherwise it builds the application, constructs one TestClass and returns what
// QTest::qExec returns, which is nonzero when a test failed. Use it once per program, before the
// .moc include.
#define VISTREL_QTEST_PRIVATE_NETWORK_MAIN(TestClass)                                                       \
    int main(int argc, char** argv)                                                                       \
    {                                                                                                     \
        std::string why;                                                                                  \
        if (!vistrel::InPrivateNetwork(&why)) {                                                           \
            std::fprintf(stderr,                                                                          \
                         "refusing to run network tests outside a private network namespace (%s);\n"      \
                         "run them through scripts/netns-run or ctest\n",                                 \
                         why.c_str());                                                                    \
            return 1;                                                                                     \
        }                                                                                                 \
        QApplication app(argc, argv);                                                                     \
        TestClass test;                                                                                   \
        return QTest::qExec(&test, argc, argv);                                                           \
    }
