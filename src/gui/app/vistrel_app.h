// SPDX-License-Identifier: GPL-3.0-or-later
// The program's start: the interface language from the user's locale, one
// main window run modally, discovery stopped and its threads joined before
// the program ends.
#pragma once

int RunVistrelApp(int argc, char** argv);
