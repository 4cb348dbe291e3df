// SPDX-License-Identifier: GPL-3.0-or-later
// main() of every test program that opens sockets: it runs the tests only
// inside the private network made by scripts/netns-run.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/private_network.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    std::string why;
    if (!vistrel::InPrivateNetwork(&why)) {
        std::fprintf(stderr,
                     "refusing to run network tests outside a private network namespace (%s);\n"
                     "run them through scripts/netns-run or ctest\n",
                     why.c_str());
        return 1;
    }
    return RUN_ALL_TESTS();
}
