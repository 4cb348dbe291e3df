// SPDX-License-Identifier: GPL-3.0-or-later
#include "onvif_device_service.h"

#include <arpa/inet.h>

#include <cstdlib>

#include "onvif/device_messages.h"
#include "onvif/http_digest.h"
#include "onvif/soap_xml.h"
#include "onvif/ws_security.h"

namespace camsim {

namespace {

// Namespace of the WS-Security Security, UsernameToken, Username, Password and Nonce elements.
constexpr const char* kSecurityNs = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
constexpr const char* kRealm = "ONVIF camera";

// extraHeaders are put in as they are, so each line must end in CRLF, as the lines from Challenge
// do.
std::string HttpReply(int status, const char* reason, std::string_view body, std::string_view extraHeaders = {})
{
    std::string reply = "HTTP/1.1 " + std::to_string(status) + " " + reason +
                        "\r\nContent-Type: application/soap+xml; charset=utf-8\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\nConnection: close\r\n";
    reply += extraHeaders;
    reply += "\r\n";
    reply += body;
    return reply;
}

// The envelope declares the env, tds, tt and ter prefixes that the answers and faults below use.
std::string Envelope(std::string_view body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\""
           " xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\" xmlns:tt=\"http://www.onvif.org/ver10/schema\""
           " xmlns:ter=\"http://www.onvif.org/ver10/error\"><env:Body>" +
           std::string(body) + "</env:Body></env:Envelope>";
}

std::string Fault(const char* code, const char* subcode, const char* reason)
{
    return Envelope(std::string("<env:Fault><env:Code><env:Value>") + code +
                    "</env:Value><env:Subcode><env:Value>" + subcode +
                    "</env:Value></env:Subcode></env:Code><env:Reason><env:Text xml:lang=\"en\">" + reason +
                    "</env:Text></env:Reason></env:Fault>");
}

// Only the value is XML-escaped; the element name is written as given.
std::string E(const char* name, std::string_view value)
{
    return std::string("<") + name + ">" + onvif::XmlEscape(value) + "</" + name + ">";
}

bool IsIPv4(const std::string& text)
{
    in_addr a{};
    return inet_pton(AF_INET, text.c_str(), &a) == 1;
}

// Returns -1 for an empty text, a text with anything but digits, or one longer than six digits,
// which keeps atoi within int range. "-1" and "8a" give -1, and "70000" gives 70000, which the
// callers' range checks then reject.
int Number(const std::string& text)
{
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::atoi(text.c_str());
}

// The token's Created, "YYYY-MM-DDTHH:MM:SS[.fff]Z".
bool ParseCreated(const std::string& text, std::time_t* out)
{
    std::tm parts{};
    int year = 0, month = 0;
    // Only the first six fields are parsed; the fraction and the trailing Z are not checked.
    // timegm reads the fields as UTC.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &year, &month, &parts.tm_mday, &parts.tm_hour,
                    &parts.tm_min, &parts.tm_sec) != 6)
        return false;
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    *out = timegm(&parts);
    return true;
}

}  // namespace

// Checks in order: the document parses, the user matches, the nonce is valid Base64, Created
// parses and lies within the window, and the password digest matches.
bool OnvifDeviceService::TokenAccepted(std::string_view body, std::time_t now) const
{
    onvif::SoapDocument doc;
    if (!doc.Parse(body))
        return false;
    const onvif::XmlElement token = doc.Header().Child("Security", {kSecurityNs}).Child("UsernameToken", {kSecurityNs});
    const std::string user = token.Child("Username", {kSecurityNs}).Text();
    const std::string password = token.Child("Password", {kSecurityNs}).Text();
    const std::string created = token.Child("Created").Text();
    std::string nonce;
    // A missing token yields empty texts, which fail here unless the camera's user is empty.
    if (user != m_camera.user || !onvif::Base64Decode(token.Child("Nonce", {kSecurityNs}).Text(), &nonce))
        return false;
    std::time_t stamp = 0;
    if (!ParseCreated(created, &stamp))
        return false;
    // The window is measured against the camera's clock, not the computer's. With clockOffset 3600
    // and now 1000, the camera reads 4600: a token created at 4800 is accepted (200 s off), while
    // one created at 5000 is not (400 s off).
    const long long cameraNow = static_cast<long long>(now) + m_camera.clockOffset;
    if (std::llabs(static_cast<long long>(stamp) - cameraNow) > kOnvifTokenWindowSeconds)
        return false;
    // The digest is built from the decoded nonce, Created exactly as sent and the camera's
    // password.
    return password == onvif::PasswordDigest(nonce, created, m_camera.password);
}

// Digest works only after Challenge has made a nonce, so the first request carrying Digest
// credentials fails until a 401 has been sent.
bool OnvifDeviceService::DigestAccepted(const HttpRequest& request) const
{
    const std::optional<std::string> header = request.Header("authorization");
    if (!header || m_nonce.empty() || !header->starts_with("Digest "))
        return false;
    const std::string& fields = *header;
    std::map<std::string, std::string> values;
    // Parsing starts at index 7, just past "Digest ".
    size_t at = 7;
    while (at < fields.size()) {
        while (at < fields.size() && (fields[at] == ' ' || fields[at] == ','))
            ++at;
        const size_t equals = fields.find('=', at);
        if (equals == std::string::npos)
            break;
        const std::string name = fields.substr(at, equals - at);
        at = equals + 1;
        std::string value;
        // A quoted value takes a backslash as escaping the next character; the closing quote is
        // skipped.
        if (at < fields.size() && fields[at] == '"') {
            ++at;
            while (at < fields.size() && fields[at] != '"') {
                if (fields[at] == '\\' && at + 1 < fields.size())
                    ++at;
                value.push_back(fields[at++]);
            }
            ++at;
        } else {
            // An unquoted value runs to the next comma or the end of the header.
            const size_t end = fields.find(',', at);
            value = fields.substr(at, end == std::string::npos ? std::string::npos : end - at);
            at = end == std::string::npos ? fields.size() : end;
        }
        // A name given twice keeps its last value.
        values[name] = value;
    }
    // operator[] inserts an empty value for a missing name, so a missing field fails these
    // comparisons.
    if (values["username"] != m_camera.user || values["nonce"] != m_nonce || values["realm"] != kRealm)
        return false;
    onvif::DigestChallenge challenge;
    challenge.realm = kRealm;
    challenge.nonce = m_nonce;
    // A missing algorithm means MD5; qop is set only when the client sent one.
    challenge.algorithm = values["algorithm"].empty() ? "MD5" : values["algorithm"];
    if (!values["qop"].empty())
        challenge.qop = {values["qop"]};
    onvif::DigestCredentials credentials;
    credentials.user = m_camera.user;
    credentials.password = m_camera.password;
    credentials.method = request.method;
    credentials.uri = values["uri"];
    credentials.cnonce = values["cnonce"];
    // nc is read as hexadecimal: "00000001" gives 1.
    credentials.nc = static_cast<unsigned>(std::strtoul(values["nc"].c_str(), nullptr, 16));
    // The uri the client hashed must equal the request target as sent.
    return credentials.uri == request.target && values["response"] == onvif::DigestResponse(challenge, credentials);
}

// The nonce is made once, from 16 random bytes, and then reused by every later challenge from this
// service.
std::string OnvifDeviceService::Challenge()
{
    if (m_nonce.empty())
        m_nonce = onvif::Base64Encode(onvif::RandomBytes(16));
    // One challenge per algorithm, each in its own header line, the stronger
    // first, as newer cameras send them.
    std::string headers;
    for (const char* algorithm : {"SHA-256", "MD5"})
        headers += std::string("WWW-Authenticate: Digest realm=\"") + kRealm + "\", qop=\"auth\", algorithm=" +
                   algorithm + ", nonce=\"" + m_nonce + "\"\r\n";
    return headers;
}

std::string OnvifDeviceService::Handle(const HttpRequest& request, std::string_view body, std::time_t now,
                                       bool* restart)
{
    *restart = false;
    // Only POST is served, and the 405 reply has an empty body.
    if (request.method != "POST")
        return HttpReply(405, "Method Not Allowed", "");
    onvif::SoapDocument doc;
    // A document with no payload element is answered like one that does not parse.
    if (!doc.Parse(body) || !doc.Payload())
        return HttpReply(400, "Bad Request", Fault("env:Sender", "ter:WellFormed", "Not a SOAP message"));
    const onvif::XmlElement operation = doc.Payload();
    const std::string name = operation.LocalName();
    if (operation.Namespace() != onvif::kDeviceNs)
        return HttpReply(400, "Bad Request", Fault("env:Receiver", "ter:ActionNotSupported", "Unknown service"));

    // The clock is open to anyone, so clients can stamp their tokens with it.
    if (name != "GetSystemDateAndTime") {
        // A digestOnly camera answers failed authentication with 401 and the Digest challenges;
        // any other camera answers it with a SOAP fault and status 400.
        if (m_camera.digestOnly) {
            if (!DigestAccepted(request))
                return HttpReply(401, "Unauthorized", "", Challenge());
        } else if (!TokenAccepted(body, now) && !DigestAccepted(request)) {
            return HttpReply(400, "Bad Request", Fault("env:Sender", "ter:NotAuthorized", "Sender not authorized"));
        }
    }

    std::string answer;
    const OnvifSimCamera& c = m_camera;
    if (name == "GetSystemDateAndTime") {
        // The reported time is the camera's own clock, so a client can work out the offset to use
        // for its tokens.
        const std::time_t cameraNow = now + static_cast<std::time_t>(c.clockOffset);
        std::tm t{};
        gmtime_r(&cameraNow, &t);
        answer = "<tds:GetSystemDateAndTimeResponse><tds:SystemDateAndTime><tt:DateTimeType>Manual</tt:DateTimeType>"
                 "<tt:DaylightSavings>false</tt:DaylightSavings><tt:TimeZone><tt:TZ>UTC0</tt:TZ></tt:TimeZone>"
                 "<tt:UTCDateTime><tt:Time>" +
                 E("tt:Hour", std::to_string(t.tm_hour)) + E("tt:Minute", std::to_string(t.tm_min)) +
                 E("tt:Second", std::to_string(t.tm_sec)) + "</tt:Time><tt:Date>" +
                 E("tt:Year", std::to_string(t.tm_year + 1900)) + E("tt:Month", std::to_string(t.tm_mon + 1)) +
                 E("tt:Day", std::to_string(t.tm_mday)) +
                 "</tt:Date></tt:UTCDateTime></tds:SystemDateAndTime></tds:GetSystemDateAndTimeResponse>";
    } else if (name == "GetDeviceInformation") {
        answer = "<tds:GetDeviceInformationResponse>" + E("tds:Manufacturer", c.manufacturer) + E("tds:Model", c.model) +
                 E("tds:FirmwareVersion", c.firmware) + E("tds:SerialNumber", c.serial) +
                 E("tds:HardwareId", c.hardwareId) + "</tds:GetDeviceInformationResponse>";
    } else if (name == "GetNetworkInterfaces") {
        // The same address elements go under FromDHCP or Manual, depending on how the camera got
        // its address.
        const std::string address = E("tt:Address", c.ip) + E("tt:PrefixLength", std::to_string(c.prefix));
        answer = "<tds:GetNetworkInterfacesResponse><tds:NetworkInterfaces token=\"eth0\"><tt:Enabled>true</tt:Enabled>"
                 "<tt:Info><tt:Name>eth0</tt:Name>" +
                 E("tt:HwAddress", c.mac) +
                 "<tt:MTU>1500</tt:MTU></tt:Info><tt:IPv4><tt:Enabled>true</tt:Enabled><tt:Config>" +
                 (c.dhcp ? "<tt:FromDHCP>" + address + "</tt:FromDHCP>" : "<tt:Manual>" + address + "</tt:Manual>") +
                 E("tt:DHCP", c.dhcp ? "true" : "false") +
                 "</tt:Config></tt:IPv4></tds:NetworkInterfaces></tds:GetNetworkInterfacesResponse>";
    } else if (name == "GetNetworkDefaultGateway") {
        answer = "<tds:GetNetworkDefaultGatewayResponse><tds:NetworkGateway>" + E("tt:IPv4Address", c.gateway) +
                 "</tds:NetworkGateway></tds:GetNetworkDefaultGatewayResponse>";
    } else if (name == "GetDNS") {
        answer = "<tds:GetDNSResponse><tds:DNSInformation><tt:FromDHCP>false</tt:FromDHCP>";
        for (const std::string& server : c.dns)
            answer += "<tt:DNSManual><tt:Type>IPv4</tt:Type>" + E("tt:IPv4Address", server) + "</tt:DNSManual>";
        answer += "</tds:DNSInformation></tds:GetDNSResponse>";
    } else if (name == "GetNetworkProtocols") {
        answer = "<tds:GetNetworkProtocolsResponse><tds:NetworkProtocols><tt:Name>HTTP</tt:Name>"
                 "<tt:Enabled>true</tt:Enabled>" +
                 E("tt:Port", std::to_string(c.port)) +
                 "</tds:NetworkProtocols><tds:NetworkProtocols><tt:Name>RTSP</tt:Name><tt:Enabled>true</tt:Enabled>"
                 "<tt:Port>554</tt:Port></tds:NetworkProtocols></tds:GetNetworkProtocolsResponse>";
    } else if (name == "GetCapabilities" || name == "GetServices") {
        // GetCapabilities and GetServices get the same body; only the response element's name
        // changes.
        answer = "<tds:" + name + "Response><tds:Capabilities><tt:Device>" + E("tt:XAddr", c.XAddr()) +
                 "</tt:Device></tds:Capabilities></tds:" + name + "Response>";
    } else if (name == "SetNetworkInterfaces") {
        // The new address is only stored as pending; it takes effect when the camera restarts, and
        // this operation does not set restart.
        const onvif::XmlElement ipv4 = operation.Child("NetworkInterface").Child("IPv4");
        const bool dhcp = ipv4.Child("DHCP").Text() == "true";
        const std::string ip = ipv4.PathText({"Manual", "Address"});
        const int prefix = Number(ipv4.PathText({"Manual", "PrefixLength"}));
        // The interface token is checked before the address.
        if (operation.Child("InterfaceToken").Text() != "eth0")
            return HttpReply(400, "Bad Request", Fault("env:Sender", "ter:InvalidArgVal", "No such interface"));
        if (!dhcp && (!IsIPv4(ip) || prefix < 1 || prefix > 32))
            return HttpReply(400, "Bad Request", Fault("env:Sender", "ter:InvalidArgVal", "Invalid IPv4 address"));
        m_camera.pending = true;
        m_camera.pendingDhcp = dhcp;
        // Switching to DHCP keeps the current address and prefix as the pending ones.
        m_camera.pendingIp = dhcp ? m_camera.ip : ip;
        m_camera.pendingPrefix = dhcp ? m_camera.prefix : prefix;
        answer = "<tds:SetNetworkInterfacesResponse><tds:RebootNeeded>true</tds:RebootNeeded>"
                 "</tds:SetNetworkInterfacesResponse>";
    } else if (name == "SetNetworkDefaultGateway") {
        const std::string gateway = operation.Child("IPv4Address").Text();
        if (!IsIPv4(gateway))
            return HttpReply(400, "Bad Request", Fault("env:Sender", "ter:InvalidArgVal", "Invalid gateway"));
        // The gateway, unlike the address, changes at once.
        m_camera.gateway = gateway;
        answer = "<tds:SetNetworkDefaultGatewayResponse/>";
    } else if (name == "SetDNS") {
        // The list is built in full before it replaces the old one, so any invalid server rejects
        // the whole request with no change; a request with no servers clears the list.
        std::vector<std::string> servers;
        for (const onvif::XmlElement& server : operation.Children("DNSManual")) {
            servers.push_back(server.Child("IPv4Address").Text());
            if (!IsIPv4(servers.back()))
                return HttpReply(400, "Bad Request", Fault("env:Sender", "ter:InvalidArgVal", "Invalid DNS server"));
        }
        m_camera.dns = servers;
        answer = "<tds:SetDNSResponse/>";
    } else if (name == "SetNetworkProtocols") {
        // Only HTTP entries count; entries for other protocols are skipped.
        for (const onvif::XmlElement& protocol : operation.Children("NetworkProtocols")) {
            if (protocol.Child("Name").Text() != "HTTP")
                continue;
            const int port = Number(protocol.Child("Port").Text());
            if (port < 1 || port > 65535)
                return HttpReply(400, "Bad Request", Fault("env:Sender", "ter:InvalidArgVal", "Invalid port"));
            // An address change already pending is kept; otherwise the pending values start as the
            // current ones, so only the port changes.
            if (!m_camera.pending) {
                m_camera.pending = true;
                m_camera.pendingIp = m_camera.ip;
                m_camera.pendingPrefix = m_camera.prefix;
                m_camera.pendingDhcp = m_camera.dhcp;
            }
            m_camera.pendingPort = port;
            // The web server moves to the new port at once.
            *restart = true;
        }
        answer = "<tds:SetNetworkProtocolsResponse/>";
    } else if (name == "SystemReboot") {
        *restart = true;
        answer = "<tds:SystemRebootResponse><tds:Message>Rebooting</tds:Message></tds:SystemRebootResponse>";
    } else {
        // Any other operation in the device namespace gets status 500 with an ActionNotSupported
        // fault.
        return HttpReply(500, "Internal Server Error",
                         Fault("env:Receiver", "ter:ActionNotSupported", "Optional action not implemented"));
    }
    return HttpReply(200, "OK", Envelope(answer));
}

}  // namespace camsim
