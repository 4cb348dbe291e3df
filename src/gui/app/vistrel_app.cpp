// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/vistrel_app.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

#include "app/language.h"
#include "gui/app/vistrel_dlg.h"

namespace {

bool HasDisplay()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (platform && *platform) || (x11 && *x11) || (wayland && *wayland);
}

}  // namespace

int RunVistrelApp(int argc, char** argv)
{
    if (!HasDisplay()) {
        std::fputs("vistrel: no display (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
                   "Start it from a desktop session, or use the command-line tool: vistrel-cli discover\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    // Where Qt's settings keep the window's choices: ~/.config/vistrel/vistrel.conf.
    QApplication::setOrganizationName(QStringLiteral("vistrel"));
    QApplication::setApplicationName(QStringLiteral("vistrel"));
    // Wayland matches the window to its menu entry (and icon) by this name.
    QApplication::setDesktopFileName(QStringLiteral("org.vistrel.Vistrel"));
    SetLanguage(UserInterfaceLanguage());
    {
        CVistrelDlg window;
        window.exec();
    }  // the window stops discovery and joins its threads as it goes
    return 0;
}
