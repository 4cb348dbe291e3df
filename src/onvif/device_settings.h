// SPDX-License-Identifier: GPL-3.0-or-later
// The device service's answers we read and the network changes we send, as
// plain values.
#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace onvif {

struct DeviceInformation {
    std::string manufacturer;
    std::string model;
    std::string firmware;
    std::string serial;
    std::string hardwareId;
};

struct NetworkInterface {
    std::string token;
    std::string name;
    std::string mac;
    bool enabled = true;
    bool dhcp = false;
    std::string ip;   // the manual address, or the one DHCP gave
    int prefix = 0;
};

struct NetworkSettings {
    std::vector<NetworkInterface> interfaces;
    std::vector<std::string> gateways;
    bool dnsFromDhcp = false;
    std::vector<std::string> dns;
    int httpPort = 0;   // 0 when HTTP is not listed
    bool httpEnabled = false;
};

// The IPv4 change SetNetworkInterfaces sends.
struct InterfaceChange {
    std::string token;
    bool dhcp = false;
    std::string ip;  // with dhcp false
    int prefix = 24;
};

}  // namespace onvif
