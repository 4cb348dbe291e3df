// SPDX-License-Identifier: GPL-3.0-or-later
// vistrel-cli: the program's operations from a terminal or a script.
#include <iostream>

#include "app/language.h"
#include "cli.h"

int main(int argc, char** argv)
{
    SetLanguage(UserInterfaceLanguage());
    InstallStopHandlers();
    return RunCli(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
