// SPDX-License-Identifier: GPL-3.0-or-later
// How a watch of the LAN prints its events: tab-separated lines like the
// listing's, or one JSON object per line, each with a local time stamp.
#pragma once

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "camera_watch.h"
#include "onvif_watch.h"

// ISO 8601 local time with milliseconds and the UTC offset, such as
// 2026-12-12T19:41:23.086+01:00.
std::string LocalTimeStamp(std::chrono::system_clock::time_point when);

// "appeared", "changed", "left", "conflict", "conflict-cleared".
const char* WatchEventName(WatchEventKind kind);
// The field's name as discover --json names it.
const char* WatchedFieldName(WatchedField field);

// TIME EVENT MODE NAME IP PORT MAC VERSION DHCP, then for a change one column
// per changed field: "ip 192.168.1.20 -> 192.168.1.30".
void PrintWatchEventLine(std::ostream& out, const WatchEvent& event, const std::string& time);
// {"event": ..., "time": ..., the camera as discover --json prints it, and for
// a change "changed": [field names] and "old": {field: value before}, for a
// conflict or its end "conflict": {"kind", "mac", "ip"} naming the other party}.
void PrintWatchEventJson(std::ostream& out, const WatchEvent& event, const std::string& time);

// The same for an ONVIF camera: its columns as discover --onvif lists them,
// its members as discover --onvif --json prints them ("protocol": "onvif").
void PrintOnvifWatchEventLine(std::ostream& out, const OnvifWatchEvent& event, const std::string& time);
void PrintOnvifWatchEventJson(std::ostream& out, const OnvifWatchEvent& event, const std::string& time);

// A round's events, one time stamp for all, each flushed as it is written:
// whoever reads a monitor's output sees each event as it happens. False when
// the output cannot take them (a full disk, a closed file).
bool PrintWatchEvents(std::ostream& out, const std::vector<WatchEvent>& events, bool json);
bool PrintWatchEvents(std::ostream& out, const std::vector<OnvifWatchEvent>& events, bool json);
