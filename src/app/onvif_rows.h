// SPDX-License-Identifier: GPL-3.0-or-later
// ONVIF cameras as rows of the camera list: a record that carries what
// WS-Discovery told (name, the XAddr's address and port, the endpoint
// reference) and marks itself as another maker's camera, so the table, the
// checks and the export treat it alongside ours.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "discovery/device_record.h"
#include "onvif/device_settings.h"
#include "onvif/onvif_camera.h"

// The family code of an ONVIF row; ours are 1 to 5.
constexpr int FAMILY_ONVIF = 100;

// The camera's row. None when the endpoint reference does not fit the record
// (it is kept in the unused search-reply block, up to 191 bytes).
std::optional<DeviceRecord> OnvifRecord(const onvif::OnvifCamera& camera);

bool IsOnvifRecord(const DeviceRecord& record);
// The endpoint reference of an ONVIF row; empty for our cameras.
std::string_view OnvifEndpoint(const DeviceRecord& record);

// The Mode column: the family letter, or "ONVIF" from the catalogue.
std::string RowModeText(const DeviceRecord& record);
// The MAC column: blank for an ONVIF row, whose MAC discovery does not tell.
std::string RowMacText(const DeviceRecord& record);

// True when two listed records are the same camera: the same endpoint for
// ONVIF rows, the same MAC for ours.
bool SameListedCamera(const DeviceRecord& a, const DeviceRecord& b);

// The ONVIF row with the settings read from the device service: address,
// mask (from the prefix), gateway, two DNS servers, HTTP port and DHCP, of the
// first enabled interface with an IPv4 address.
DeviceRecord WithOnvifSettings(const DeviceRecord& row, const onvif::NetworkSettings& settings);
