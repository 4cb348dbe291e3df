// SPDX-License-Identifier: GPL-3.0-or-later
// vistrel: finds the IP cameras on the local network and sets them up.
#include "gui/app/vistrel_app.h"

int main(int argc, char** argv)
{
    return RunVistrelApp(argc, argv);
}
