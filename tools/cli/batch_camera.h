// SPDX-License-Identifier: GPL-3.0-or-later
// One camera of an upgrade list: where its web server is and what a discovery
// list said about it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct BatchCamera {
    std::string host;  // address text as the camera's URLs carry it
    int port = 80;
    std::string name;     // empty when not known
    std::string mac;      // empty when not known
    std::string version;  // the discovery version (firmware-information key); empty when not known
    bool dhcp = false;    // the list says the camera takes its address from DHCP
    std::string adapter;  // the adapter a discovery list heard it on; empty when not known
};

// A DHCP camera with a MAC is looked for by MAC while its job runs: it may come
// back from its restart under another address.
bool IsFollowed(const BatchCamera& camera);

// "192.168.1.20:80"
std::string CameraAddress(const BatchCamera& camera);

// "192.168.1.20:80 (Camera 1, 02:56:53:00:00:01)" with what is known, printable.
std::string CameraLabel(const BatchCamera& camera);

// Reads "ADDR" or "ADDR:PORT" (the port in the text beats defaultPort). False,
// with the reason, for an empty or overlong address or a port outside 1..65535.
bool ParseCameraAddress(std::string_view text, int defaultPort, BatchCamera& camera, std::string& why);

// Two jobs on one camera would upload to it twice at once: the reason naming
// the first camera given twice, else empty.
std::string DuplicateCamera(const std::vector<BatchCamera>& cameras);
