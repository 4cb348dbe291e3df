// SPDX-License-Identifier: GPL-3.0-or-later
// What the upgrade windows show for each status of the upgrade engine: the
// line of the Smart Upgrade page's log or the manual dialog's status line,
// and whether the window goes on watching.
#pragma once

#include <QString>

#include <string>

enum class UpgradeWindow { Smart, Manual };

// No texts are read: safe on the timer thread.
bool KeepsWatching(UpgradeWindow window, int status);

// The text for status with the seconds counter n; sysVer and latestVer are
// the engine's versions, httpStatus the web server's status line ("404 Not
// Found") of a request that ended with one. Empty for the manual dialog's
// begin status.
QString UpgradeStatusText(UpgradeWindow window, int status, int n, const std::string& sysVer,
                          const std::string& latestVer, const std::string& httpStatus = {});

// The statuses whose log line is rewritten in place with its counter.
bool IsCountedStatus(int status);
