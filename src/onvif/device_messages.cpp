// SPDX-License-Identifier: GPL-3.0-or-later
#include "onvif/device_messages.h"

#include <cstdlib>

#include "onvif/ws_security.h"

namespace onvif {

namespace {

// True only for a present element with the expected local name in the device service namespace;
// the same name in another namespace is rejected.
bool IsResponse(const XmlElement& payload, std::string_view name)
{
    return payload && payload.LocalName() == name && payload.Namespace() == kDeviceNs;
}

bool IsTrue(const std::string& text)
{
    // Only exactly "true" or "1" count; "True" or padded text is false.
    return text == "true" || text == "1";
}

// Returns -1 for an empty text, any non-digit (signs included) or more than nine digits. Nine
// digits stay below INT_MAX, so atoi cannot overflow.
int Number(const std::string& text)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::atoi(text.c_str());
}

// Only the value is escaped; the name goes in as is, so callers pass fixed names.
std::string Element(std::string_view name, std::string_view value)
{
    return "<" + std::string(name) + ">" + XmlEscape(value) + "</" + std::string(name) + ">";
}

}  // namespace

// Writes the Header only for a non-empty security header. The body goes in unescaped, so it must
// already be XML using the s, tds and tt prefixes declared on the envelope.
std::string SoapEnvelope(std::string_view securityHeader, std::string_view body)
{
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\""
        " xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\" xmlns:tt=\"http://www.onvif.org/ver10/schema\">";
    if (!securityHeader.empty()) {
        text += "<s:Header>";
        text += securityHeader;
        text += "</s:Header>";
    }
    text += "<s:Body>";
    text += body;
    text += "</s:Body></s:Envelope>";
    return text;
}

// Makes an empty element in the tds namespace; for example, "GetDNS" gives "<tds:GetDNS/>".
std::string GetRequest(std::string_view operation)
{
    return "<tds:" + std::string(operation) + "/>";
}

std::string SetNetworkInterfacesRequest(const InterfaceChange& change)
{
    std::string ipv4 = "<tt:Enabled>true</tt:Enabled>";
    if (!change.dhcp) {
        ipv4 += "<tt:Manual>" + Element("tt:Address", change.ip) +
                Element("tt:PrefixLength", std::to_string(change.prefix)) + "</tt:Manual>";
    }
    ipv4 += Element("tt:DHCP", change.dhcp ? "true" : "false");
    return "<tds:SetNetworkInterfaces>" + Element("tds:InterfaceToken", change.token) +
           "<tds:NetworkInterface><tt:Enabled>true</tt:Enabled><tt:IPv4>" + ipv4 +
           "</tt:IPv4></tds:NetworkInterface></tds:SetNetworkInterfaces>";
}

std::string SetGatewayRequest(std::string_view gateway)
{
    return "<tds:SetNetworkDefaultGateway>" + Element("tds:IPv4Address", gateway) + "</tds:SetNetworkDefaultGateway>";
}

// FromDHCP is always false; an empty list sends no DNSManual entry.
std::string SetDnsRequest(const std::vector<std::string>& servers)
{
    std::string body = "<tds:SetDNS><tds:FromDHCP>false</tds:FromDHCP>";
    for (const std::string& server : servers)
        body += "<tds:DNSManual><tt:Type>IPv4</tt:Type>" + Element("tt:IPv4Address", server) + "</tds:DNSManual>";
    return body + "</tds:SetDNS>";
}

std::string SetHttpPortRequest(int port)
{
    return "<tds:SetNetworkProtocols><tds:NetworkProtocols><tt:Name>HTTP</tt:Name><tt:Enabled>true</tt:Enabled>" +
           Element("tt:Port", std::to_string(port)) + "</tds:NetworkProtocols></tds:SetNetworkProtocols>";
}

bool ReadSystemDateAndTime(const XmlElement& payload, std::time_t* utc)
{
    if (!IsResponse(payload, "GetSystemDateAndTimeResponse"))
        return false;
    const XmlElement when = payload.Child("SystemDateAndTime").Child("UTCDateTime");
    const XmlElement date = when.Child("Date");
    const XmlElement time = when.Child("Time");
    std::tm parts{};
    // A missing or unreadable field makes Number return -1, which lands outside the ranges checked
    // below; a missing year, for example, gives tm_year -1901. The check accepts years 1970 to
    // 3000 and second 60 for a leap second.
    parts.tm_year = Number(date.Child("Year").Text()) - 1900;
    parts.tm_mon = Number(date.Child("Month").Text()) - 1;
    parts.tm_mday = Number(date.Child("Day").Text());
    parts.tm_hour = Number(time.Child("Hour").Text());
    parts.tm_min = Number(time.Child("Minute").Text());
    parts.tm_sec = Number(time.Child("Second").Text());
    if (parts.tm_year < 70 || parts.tm_year > 1100 || parts.tm_mon < 0 || parts.tm_mon > 11 || parts.tm_mday < 1 ||
        parts.tm_mday > 31 || parts.tm_hour < 0 || parts.tm_hour > 23 || parts.tm_min < 0 || parts.tm_min > 59 ||
        parts.tm_sec < 0 || parts.tm_sec > 60)
        return false;
    *utc = timegm(&parts);
    return true;
}

bool ReadDeviceInformation(const XmlElement& payload, DeviceInformation* out)
{
    if (!IsResponse(payload, "GetDeviceInformationResponse"))
        return false;
    // Only the response element is required; each text field is copied from whatever child is
    // there.
    out->manufacturer = payload.Child("Manufacturer").Text();
    out->model = payload.Child("Model").Text();
    out->firmware = payload.Child("FirmwareVersion").Text();
    out->serial = payload.Child("SerialNumber").Text();
    out->hardwareId = payload.Child("HardwareId").Text();
    return true;
}

bool ReadNetworkInterfaces(const XmlElement& payload, std::vector<NetworkInterface>* out)
{
    if (!IsResponse(payload, "GetNetworkInterfacesResponse"))
        return false;
    // Cleared first, so a response with no NetworkInterfaces child yields an empty list.
    out->clear();
    for (const XmlElement& item : payload.Children("NetworkInterfaces")) {
        NetworkInterface ni;
        ni.token = item.Attribute("token");
        // Enabled unless the text is exactly "false", so a missing Enabled element counts as
        // enabled.
        ni.enabled = !(item.Child("Enabled").Text() == "false");
        ni.name = item.PathText({"Info", "Name"});
        ni.mac = item.PathText({"Info", "HwAddress"});
        const XmlElement config = item.Child("IPv4").Child("Config");
        ni.dhcp = IsTrue(config.Child("DHCP").Text());
        // With DHCP on, the FromDHCP address is preferred, falling back to Manual when it is
        // absent; with DHCP off, only Manual is read.
        const XmlElement address = ni.dhcp && config.Child("FromDHCP") ? config.Child("FromDHCP") : config.Child("Manual");
        ni.ip = address.Child("Address").Text();
        ni.prefix = Number(address.Child("PrefixLength").Text());
        // An unreadable or out-of-range prefix, Number's -1 included, becomes 0.
        if (ni.prefix < 0 || ni.prefix > 32)
            ni.prefix = 0;
        out->push_back(std::move(ni));
    }
    return true;
}

bool ReadGateway(const XmlElement& payload, std::vector<std::string>* out)
{
    if (!IsResponse(payload, "GetNetworkDefaultGatewayResponse"))
        return false;
    out->clear();
    for (const XmlElement& address : payload.Child("NetworkGateway").Children("IPv4Address"))
        out->push_back(address.Text());
    return true;
}

bool ReadDns(const XmlElement& payload, bool* fromDhcp, std::vector<std::string>* out)
{
    if (!IsResponse(payload, "GetDNSResponse"))
        return false;
    const XmlElement info = payload.Child("DNSInformation");
    *fromDhcp = IsTrue(info.Child("FromDHCP").Text());
    out->clear();
    for (const char* list : {"DNSManual", "DNSFromDHCP"}) {
        // Exactly one list is read: the test skips a list when its being DNSManual equals
        // fromDhcp, so DNSManual is read for false and DNSFromDHCP for true.
        if ((list == std::string_view("DNSManual")) == *fromDhcp)
            continue;
        for (const XmlElement& server : info.Children(list)) {
            const std::string address = server.Child("IPv4Address").Text();
            // Entries without an IPv4 address, such as IPv6-only ones, are skipped.
            if (!address.empty())
                out->push_back(address);
        }
    }
    return true;
}

bool ReadHttpPort(const XmlElement& payload, int* port, bool* enabled)
{
    if (!IsResponse(payload, "GetNetworkProtocolsResponse"))
        return false;
    *port = 0;
    *enabled = false;
    // If no HTTP entry exists, the results stay at port 0 and disabled.
    for (const XmlElement& protocol : payload.Children("NetworkProtocols")) {
        if (protocol.Child("Name").Text() != "HTTP")
            continue;
        *enabled = IsTrue(protocol.Child("Enabled").Text());
        const int value = Number(protocol.Child("Port").Text());
        *port = value > 0 && value <= 65535 ? value : 0;
        // Only the first HTTP entry counts.
        break;
    }
    return true;
}

bool ReadRebootNeeded(const XmlElement& payload, bool* needed)
{
    // Checks the namespace but not the element name, so any device service response element is
    // accepted; a missing RebootNeeded reads as false.
    if (!payload || payload.Namespace() != kDeviceNs)
        return false;
    *needed = IsTrue(payload.Child("RebootNeeded").Text());
    return true;
}

}  // namespace onvif
