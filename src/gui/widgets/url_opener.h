// SPDX-License-Identifier: GPL-3.0-or-later
// Opens a camera's web page in the desktop's browser. Windows take it as a
// parameter so tests can see the address instead of starting a browser.
#pragma once

#include <QDesktopServices>
#include <QUrl>

#include <functional>

using UrlOpener = std::function<bool(const QUrl&)>;

inline UrlOpener DesktopUrlOpener()
{
    return [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}
