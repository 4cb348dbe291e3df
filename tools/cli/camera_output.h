// SPDX-License-Identifier: GPL-3.0-or-later
// How the command-line tool prints cameras: one text line each, or JSON.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "app/camera_conflicts.h"
#include "discovery/device_record.h"
#include "onvif/onvif_camera.h"
#include "onvif_site.h"

// Per camera, in the same order, the conflicts it takes part in (as
// FindCameraConflicts finds them); empty: none known.
using CameraConflicts = std::vector<std::vector<CameraConflict>>;

// Per camera, in the same order, the adapter (interface name) it answered on,
// when several adapters were searched; none: a search from one address.
using CameraAdapterNames = std::vector<std::string>;

// A camera in a conflict ends its line with a "!" column, and a closing line
// after the list says what the mark means.
// With a site, its ONVIF-only cameras follow the native ones. With adapter
// names, every line has the adapter's column before the mark (for ONVIF-only
// cameras, the site's otherAdapters).
void PrintCameraLines(std::ostream& out, const std::vector<DeviceRecord>& cameras,
                      const CameraConflicts& conflicts = {}, const OnvifSite* site = nullptr,
                      const CameraAdapterNames* adapters = nullptr);
// A camera in a conflict carries "conflicts": [{"kind", "mac", "ip"}, ...],
// naming the other party of each.
// With a site, a native camera that answers WS-Discovery too carries
// "onvif": {"endpoint", "xaddrs"}, and the ONVIF-only cameras follow.
// With adapter names, every camera carries "adapter".
void PrintCameraJson(std::ostream& out, const std::vector<DeviceRecord>& cameras,
                     const CameraConflicts& conflicts = {}, const OnvifSite* site = nullptr,
                     const CameraAdapterNames* adapters = nullptr);

// {"kind": "mac", "mac": ..., "ip": ...}
void WriteConflictJson(std::ostream& out, const CameraConflict& conflict);
// "mac 02:56:53:00:00:01 at 192.168.1.20": for people.
std::string ConflictText(const CameraConflict& conflict);

// One camera's columns of a listing line, tab-separated, without the line end.
void WriteCameraColumns(std::ostream& out, const DeviceRecord& camera);
// One camera's members of a JSON object ("protocol": "native", "mode": ...
// "ddns_password": ...), without the braces.
void WriteCameraJsonMembers(std::ostream& out, const DeviceRecord& camera);
// One camera as a JSON object on one line.
std::string CameraJsonObject(const DeviceRecord& camera);

// An ONVIF camera's columns, in the native ones' places: ONVIF NAME IP PORT,
// then "-" for the MAC, version and DHCP that discovery does not tell.
void WriteOnvifColumns(std::ostream& out, const onvif::OnvifCamera& camera);
// "protocol": "onvif", "mode", "name", "ip", "port", "hardware", "endpoint",
// "xaddrs", "scopes", without the braces.
void WriteOnvifJsonMembers(std::ostream& out, const onvif::OnvifCamera& camera);
