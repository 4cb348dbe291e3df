// SPDX-License-Identifier: GPL-3.0-or-later
// The client of one camera's ONVIF device service: reads the camera's clock
// first and stamps every UsernameToken with it, answers an HTTP Digest
// challenge when the camera asks for one, and turns faults into results.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "onvif/device_settings.h"
#include "onvif/http_digest.h"
#include "onvif/onvif_result.h"
#include "onvif/soap_http.h"
#include "onvif/soap_xml.h"

namespace onvif {

class DeviceClient {
public:
    DeviceClient(std::string xaddr, std::string user, std::string password, int timeoutMs = 5000);

    // GetSystemDateAndTime, unauthenticated as cameras allow it; later tokens
    // are created on the camera's clock. The other calls do it when needed.
    OnvifResult ReadClock();
    // Camera clock minus ours, in seconds, once read.
    long long ClockOffset() const { return m_offset; }

    OnvifResult GetDeviceInformation(DeviceInformation* out);
    // GetNetworkInterfaces, GetNetworkDefaultGateway, GetDNS, GetNetworkProtocols.
    OnvifResult GetNetworkSettings(NetworkSettings* out);

    OnvifResult SetNetworkInterfaces(const InterfaceChange& change, bool* rebootNeeded);
    OnvifResult SetNetworkDefaultGateway(std::string_view gateway);
    OnvifResult SetDns(const std::vector<std::string>& servers);
    OnvifResult SetHttpPort(int port, bool* rebootNeeded);
    OnvifResult SystemReboot();

    // From any thread: the running call ends, later ones fail.
    void Abort() { m_http.Abort(); }

private:
    // Sends body (inside s:Body) and leaves the answer's document in reply.
    OnvifResult Call(std::string_view body, SoapDocument* reply, bool authenticated = true);
    OnvifResult Exchange(std::string_view envelope, std::string_view authorization, HttpAnswer* answer);
    std::string DigestHeader();

    const std::string m_xaddr;
    const std::string m_user;
    const std::string m_password;
    const int m_timeoutMs;
    HttpTarget m_target;
    bool m_targetOk = false;
    SoapHttp m_http;
    bool m_clockRead = false;
    long long m_offset = 0;
    bool m_useDigest = false;
    DigestChallenge m_challenge;
    unsigned m_nc = 0;
};

}  // namespace onvif
