// SPDX-License-Identifier: GPL-3.0-or-later
#include "onvif/wsd_message.h"

#include <arpa/inet.h>
#include <uuid/uuid.h>

#include <cctype>
#include <cstdlib>

#include "onvif/soap_xml.h"

namespace onvif {

namespace {

// Both discovery versions and both addressing versions are accepted when reading. Probes are built
// with the older pair.
constexpr const char* kDiscovery2005 = "http://schemas.xmlsoap.org/ws/2005/04/discovery";
constexpr const char* kDiscovery11 = "http://docs.oasis-open.org/ws-dd/ns/discovery/2009/01";
constexpr const char* kAddressing2004 = "http://schemas.xmlsoap.org/ws/2004/08/addressing";
constexpr const char* kAddressing2005 = "http://www.w3.org/2005/08/addressing";
// These caps bound the items read per message and the words kept per list.
constexpr size_t kMaxMatches = 64;
constexpr size_t kMaxListWords = 64;

// Returns 0 to 15 for a hex digit in either case, or -1 for any other character.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::vector<std::string> Words(const XmlElement& element)
{
    // Words after the 64th are dropped. A missing element has empty text and so gives no words.
    std::vector<std::string> words = SplitWords(element.Text());
    if (words.size() > kMaxListWords)
        words.resize(kMaxListWords);
    return words;
}

// One ProbeMatch, Hello or Bye: the endpoint reference is required.
bool ReadCamera(const XmlElement& element, in_addr adapter, in_addr mask, OnvifCamera* camera)
{
    // A missing EndpointReference is an empty element, so the chained Child and Text give empty,
    // and the check below rejects the item.
    const XmlElement reference = element.Child("EndpointReference", {kAddressing2004, kAddressing2005});
    camera->endpoint = reference.Child("Address", {kAddressing2004, kAddressing2005}).Text();
    if (camera->endpoint.empty())
        return false;
    camera->types = Words(element.Child("Types", {kDiscovery2005, kDiscovery11}));
    camera->scopes = Words(element.Child("Scopes", {kDiscovery2005, kDiscovery11}));
    camera->xaddrs = Words(element.Child("XAddrs", {kDiscovery2005, kDiscovery11}));
    const std::string version = element.Child("MetadataVersion", {kDiscovery2005, kDiscovery11}).Text();
    // strtoul gives 0 for missing or non-numeric text.
    camera->metadataVersion = static_cast<unsigned>(std::strtoul(version.c_str(), nullptr, 10));
    ReadScopes(camera);
    ChooseXAddr(camera, adapter, mask);
    return true;
}

bool SplitHttpUrl(std::string_view url, std::string* host, int* port)
{
    // Only http URLs qualify, so an https XAddr is never chosen.
    if (!url.starts_with("http://"))
        return false;
    url.remove_prefix(7);
    const std::string_view authority = url.substr(0, url.find('/'));
    const size_t colon = authority.find(':');
    *host = std::string(authority.substr(0, colon));
    *port = 80;
    if (colon != std::string_view::npos) {
        const std::string digits(authority.substr(colon + 1));
        // At most five digits keeps atoi from overflowing, and the range check then rejects 0 and
        // anything above 65535. An empty host also fails.
        if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        *port = std::atoi(digits.c_str());
        if (*port < 1 || *port > 65535)
            return false;
    }
    return !host->empty();
}

}  // namespace

std::string PercentDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A '%' is decoded only when two hex digits follow it, so "a%20b" becomes "a b", while
        // "%2" and "%zz" are copied as they are.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

void ReadScopes(OnvifCamera* camera)
{
    constexpr std::string_view kBase = "onvif://www.onvif.org/";
    for (const std::string& scope : camera->scopes) {
        if (!std::string_view(scope).starts_with(kBase))
            continue;
        // After kBase, a scope such as "name/Front%20Door" splits at the first slash into the key
        // "name" and the decoded value "Front Door".
        const std::string_view rest = std::string_view(scope).substr(kBase.size());
        const size_t slash = rest.find('/');
        if (slash == std::string_view::npos)
            continue;
        const std::string_view key = rest.substr(0, slash);
        const std::string value = PercentDecode(rest.substr(slash + 1));
        std::string* field = key == "name"       ? &camera->name
                             : key == "hardware" ? &camera->hardware
                             : key == "location" ? &camera->location
                                                 : nullptr;
        // Only name, hardware and location are read. The first scope for each key wins, and later
        // ones are ignored.
        if (field && field->empty())
            *field = value;
    }
}

bool ChooseXAddr(OnvifCamera* camera, in_addr adapter, in_addr mask)
{
    // Clearing first means a camera with no usable XAddr ends with xaddr, ip and port all empty.
    camera->xaddr.clear();
    camera->ip.clear();
    camera->port = 0;
    bool found = false;
    for (const std::string& url : camera->xaddrs) {
        std::string host;
        int port = 0;
        in_addr address{};
        // Only dotted IPv4 hosts pass inet_pton, so URLs with host names are skipped.
        if (!SplitHttpUrl(url, &host, &port) || inet_pton(AF_INET, host.c_str(), &address) != 1)
            continue;
        const bool onSubnet = mask.s_addr != 0 && (address.s_addr & mask.s_addr) == (adapter.s_addr & mask.s_addr);
        // The first usable URL is kept as a fallback. The first one on the adapter's subnet
        // replaces it and ends the search, and a zero mask turns the subnet test off.
        if (!found || onSubnet) {
            camera->xaddr = url;
            camera->ip = host;
            camera->port = port;
            found = true;
            if (onSubnet)
                break;
        }
    }
    return found;
}

bool ParseWsdMessage(std::string_view text, in_addr adapter, in_addr mask, WsdMessage* out)
{
    *out = {};
    if (text.size() > kMaxDatagramBytes)
        return false;
    SoapDocument doc;
    if (!doc.Parse(text))
        return false;
    const XmlElement payload = doc.Payload();
    // The payload must be in one of the discovery namespaces, so a SOAP fault or any other body is
    // refused.
    if (!payload || (payload.Namespace() != kDiscovery2005 && payload.Namespace() != kDiscovery11))
        return false;
    const std::string name = payload.LocalName();
    std::vector<XmlElement> items;
    if (name == "ProbeMatches") {
        out->kind = WsdKind::ProbeMatches;
        items = payload.Children("ProbeMatch", {kDiscovery2005, kDiscovery11});
        // Only matches read RelatesTo, which pairs them with the probe's MessageID. Hello and Bye
        // leave it empty.
        out->relatesTo = doc.Header().Child("RelatesTo", {kAddressing2004, kAddressing2005}).Text();
    } else if (name == "Hello" || name == "Bye") {
        out->kind = name == "Hello" ? WsdKind::Hello : WsdKind::Bye;
        // A Hello or Bye carries its one camera in the payload element itself.
        items.push_back(payload);
    } else {
        return false;
    }
    for (const XmlElement& item : items) {
        // Items past kMaxMatches are ignored. Items without an endpoint address are skipped
        // without failing the whole message.
        if (out->cameras.size() >= kMaxMatches)
            break;
        OnvifCamera camera;
        if (ReadCamera(item, adapter, mask, &camera))
            out->cameras.push_back(std::move(camera));
    }
    // A message with no readable camera returns false.
    return !out->cameras.empty();
}

std::string NewMessageId()
{
    uuid_t id;
    uuid_generate_random(id);
    // The text form of a UUID takes 36 characters plus the terminator.
    char text[37];
    uuid_unparse_lower(id, text);
    return std::string("urn:uuid:") + text;
}

std::string BuildProbe(std::string_view messageId)
{
    // The envelope is SOAP 1.2 and asks only for the dn:NetworkVideoTransmitter type. messageId is
    // inserted without escaping, so it must be XML-safe, as NewMessageId's text is.
    std::string probe =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\""
        " xmlns:a=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\""
        " xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\""
        " xmlns:dn=\"http://www.onvif.org/ver10/network/wsdl\">"
        "<s:Header>"
        "<a:Action s:mustUnderstand=\"1\">http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe</a:Action>"
        "<a:MessageID>";
    probe += messageId;
    probe +=
        "</a:MessageID>"
        "<a:ReplyTo><a:Address>http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous</a:Address></a:ReplyTo>"
        "<a:To s:mustUnderstand=\"1\">urn:schemas-xmlsoap-org:ws:2005:04:discovery</a:To>"
        "</s:Header>"
        "<s:Body><d:Probe><d:Types>dn:NetworkVideoTransmitter</d:Types></d:Probe></s:Body>"
        "</s:Envelope>";
    return probe;
}

}  // namespace onvif
