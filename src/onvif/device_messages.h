// SPDX-License-Identifier: GPL-3.0-or-later
// The device service's request bodies and the readers of its answers; no
// sockets, so tests and the fuzzer feed them canned text.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "onvif/device_settings.h"
#include "onvif/soap_xml.h"

namespace onvif {

inline constexpr const char* kDeviceNs = "http://www.onvif.org/ver10/device/wsdl";
inline constexpr const char* kSchemaNs = "http://www.onvif.org/ver10/schema";

// A SOAP 1.2 envelope around body, with the security header when not empty.
std::string SoapEnvelope(std::string_view securityHeader, std::string_view body);

// Bodies (inside s:Body) of the requests.
std::string GetRequest(std::string_view operation);  // "<tds:GetDNS/>" and the like
std::string SetNetworkInterfacesRequest(const InterfaceChange& change);
std::string SetGatewayRequest(std::string_view gateway);
std::string SetDnsRequest(const std::vector<std::string>& servers);
std::string SetHttpPortRequest(int port);

// Readers: each takes the response payload element; false when it is not the
// answer asked for.
bool ReadSystemDateAndTime(const XmlElement& payload, std::time_t* utc);
bool ReadDeviceInformation(const XmlElement& payload, DeviceInformation* out);
bool ReadNetworkInterfaces(const XmlElement& payload, std::vector<NetworkInterface>* out);
bool ReadGateway(const XmlElement& payload, std::vector<std::string>* out);
bool ReadDns(const XmlElement& payload, bool* fromDhcp, std::vector<std::string>* out);
bool ReadHttpPort(const XmlElement& payload, int* port, bool* enabled);
// SetNetworkInterfacesResponse: whether the camera needs a reboot.
bool ReadRebootNeeded(const XmlElement& payload, bool* needed);

}  // namespace onvif
