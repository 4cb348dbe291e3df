// SPDX-License-Identifier: GPL-3.0-or-later
// vistrel-cli onvif-info: an ONVIF camera's device information and network
// settings, read through its device service.
#include <sstream>
#include <string>
#include <vector>

#include "camera_args.h"
#include "cli.h"
#include "onvif/device_client.h"
#include "onvif/soap_http.h"
#include "support/utf8_text.h"

namespace {

// Passed as the timeout argument when the DeviceClient is built in RunOnvifInfo.
constexpr int kOnvifTimeoutMs = 5000;
// Written to err after each argument error, so every refusal ends with the full usage line.
const char* const kUsage =
    "usage: vistrel-cli onvif-info --xaddr URL --user U [--password-stdin | --password P] [--json]\n";

// Holds both replies together so one printer call gets them. GetDeviceInformation fills device;
// GetNetworkSettings fills network only after the first call succeeded.
struct OnvifInfo {
    onvif::DeviceInformation device;
    onvif::NetworkSettings network;
};

// The interface the XAddr's address is on, else the first.
const onvif::NetworkInterface* InterfaceInUse(const onvif::NetworkSettings& network, const std::string& host)
{
    // The match is on exact text against the host taken from --xaddr. An address written
    // differently from the camera's own listing falls through to the first interface.
    for (const onvif::NetworkInterface& ni : network.interfaces) {
        if (ni.ip == host)
            return &ni;
    }
    // With no interfaces listed, a null pointer goes to the printers, which print an empty mac and
    // ip, dhcp off and prefix 0.
    return network.interfaces.empty() ? nullptr : &network.interfaces.front();
}

void PrintText(const OnvifInfo& info, const onvif::NetworkInterface* ni, std::ostream& out)
{
    using vistrel::PrintableText;
    auto list = [](const std::vector<std::string>& items) {
        std::string text;
        for (const std::string& item : items)
            text += (text.empty() ? "" : " ") + PrintableText(item);
        return text;
    };
    // The text form prints every gateway and DNS server. The interface fields depend on ni and
    // fall back to blanks when it is null.
    out << "manufacturer: " << PrintableText(info.device.manufacturer) << '\n'
        << "model: " << PrintableText(info.device.model) << '\n'
        << "firmware: " << PrintableText(info.device.firmware) << '\n'
        << "serial: " << PrintableText(info.device.serial) << '\n'
        << "hardware_id: " << PrintableText(info.device.hardwareId) << '\n'
        << "mac: " << (ni ? PrintableText(ni->mac) : "") << '\n'
        << "dhcp: " << (ni && ni->dhcp ? "on" : "off") << '\n'
        << "ip: " << (ni ? PrintableText(ni->ip) : "") << '\n'
        << "prefix: " << (ni ? ni->prefix : 0) << '\n'
        << "gateway: " << list(info.network.gateways) << '\n'
        << "dns: " << list(info.network.dns) << '\n'
        << "http_port: " << info.network.httpPort << '\n';
}

// Writes one JSON object on one line. Unlike the text form, gateway holds only the first gateway
// (an empty string when none), while dns is an array of every server.
void PrintJson(const OnvifInfo& info, const onvif::NetworkInterface* ni, std::ostream& out)
{
    using vistrel::JsonQuoted;
    // Builds the array body as quoted items separated by ", ". For two servers that is "a", "b";
    // for none, the brackets stay empty.
    std::string dns;
    for (const std::string& server : info.network.dns)
        dns += (dns.empty() ? "" : ", ") + JsonQuoted(server);
    out << "{\"manufacturer\": " << JsonQuoted(info.device.manufacturer)
        << ", \"model\": " << JsonQuoted(info.device.model) << ", \"firmware\": " << JsonQuoted(info.device.firmware)
        << ", \"serial\": " << JsonQuoted(info.device.serial)
        << ", \"hardware_id\": " << JsonQuoted(info.device.hardwareId)
        << ", \"mac\": " << JsonQuoted(ni ? ni->mac : "") << ", \"dhcp\": " << (ni && ni->dhcp ? "true" : "false")
        << ", \"ip\": " << JsonQuoted(ni ? ni->ip : "") << ", \"prefix\": " << (ni ? ni->prefix : 0)
        << ", \"gateway\": " << JsonQuoted(info.network.gateways.empty() ? "" : info.network.gateways.front())
        << ", \"dns\": [" << dns << "], \"http_port\": " << info.network.httpPort << "}\n";
}

}  // namespace

// Parses the options, checks them, then reads device information and network settings over the
// device service before printing. It returns CLI_BAD_ARGUMENTS for option errors, CLI_FAILED when
// a request fails and CLI_OK after printing.
int RunOnvifInfo(const std::vector<std::string>& args, const CliInput& input, std::ostream& out, std::ostream& err)
{
    CameraArgs camera;
    std::string xaddr;
    bool json = false;
    // Options may come in any order; a later --xaddr replaces an earlier one.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--json") {
            json = true;
            continue;
        }
        if (args[i] == "--xaddr") {
            // --xaddr as the last argument has no value to take.
            if (i + 1 >= args.size()) {
                err << "vistrel-cli onvif-info: --xaddr needs a URL\n" << kUsage;
                return CLI_BAD_ARGUMENTS;
            }
            xaddr = args[++i];
            continue;
        }
        // The account options are shared with the other commands; the
        // address is the XAddr here.
        const int taken = args[i] == "--ip" || args[i] == "--port" ? 0 : TakeCameraOption("onvif-info", args, i, camera, err);
        if (taken < 0)
            return CLI_BAD_ARGUMENTS;
        if (taken == 0) {
            err << "vistrel-cli onvif-info: unknown option '" << args[i] << "'\n" << kUsage;
            return CLI_BAD_ARGUMENTS;
        }
    }
    onvif::HttpTarget target;
    // The empty check comes first so that a missing --xaddr and a malformed one get different
    // messages. On success, target supplies the host used to pick the interface.
    if (xaddr.empty() || !onvif::ParseXAddr(xaddr, &target)) {
        err << "vistrel-cli onvif-info: "
            << (xaddr.empty() ? std::string("--xaddr is missing")
                              : "--xaddr must be http://IPv4[:PORT]/PATH, not '" + vistrel::PrintableText(xaddr) + "'")
            << '\n'
            << kUsage;
        return CLI_BAD_ARGUMENTS;
    }
    // The user is required even when a password is given.
    if (!camera.sawUser) {
        err << "vistrel-cli onvif-info: --user is missing\n" << kUsage;
        return CLI_BAD_ARGUMENTS;
    }
    // TakePassword gets err itself; on failure only the usage line is added here.
    if (!TakePassword("onvif-info", camera, input, err)) {
        err << kUsage;
        return CLI_BAD_ARGUMENTS;
    }

    onvif::DeviceClient client(xaddr, camera.conn.szUser, camera.conn.szPassword, kOnvifTimeoutMs);
    OnvifInfo info;
    // The network request is made only if the device request succeeded. The failing call's message
    // is reported, and nothing reaches out in that case.
    onvif::OnvifResult result = client.GetDeviceInformation(&info.device);
    if (result.Ok())
        result = client.GetNetworkSettings(&info.network);
    if (!result.Ok()) {
        err << "vistrel-cli onvif-info: " << vistrel::PrintableText(xaddr) << ": "
            << vistrel::PrintableText(result.message) << '\n';
        return CLI_FAILED;
    }
    const onvif::NetworkInterface* ni = InterfaceInUse(info.network, target.host);
    if (json)
        PrintJson(info, ni, out);
    else
        PrintText(info, ni, out);
    return CLI_OK;
}
