// SPDX-License-Identifier: GPL-3.0-or-later
// vistrel: finds the IP cameras on the local network and sets them up.
#include <cstdio>
#include <cstring>

#include "gui/app/vistrel_app.h"
#include "vistrel_version.h"

int main(int argc, char** argv)
{
    // Answered before Qt starts, so it works without a display.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("vistrel " VISTREL_VERSION);
        return 0;
    }
    return RunVistrelApp(argc, argv);
}
