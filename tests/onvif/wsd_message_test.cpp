// SPDX-License-Identifier: GPL-3.0-or-later
// WS-Discovery messages in the shapes different cameras send them: prefixes,
// SOAP versions, white space, missing optional parts, several matches; and
// what must be refused.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>

#include "corpus_file.h"
#include "onvif/soap_xml.h"
#include "onvif/wsd_message.h"

namespace {

using onvif::WsdKind;

// Turns dotted IPv4 text into an in_addr; inet_pton's result is not checked, so only well-formed
// text belongs here.
in_addr Address(const char* text)
{
    in_addr a{};
    inet_pton(AF_INET, text, &a);
    return a;
}

// A corpus file and what parsing it must yield; xaddrs and types are counts, and ip and port come
// from the XAddr the parser picks.
struct MatchCase {
    const char* file;
    WsdKind kind;
    size_t cameras;
    // The first camera:
    const char* endpoint;
    const char* name;
    const char* hardware;
    const char* location;
    size_t xaddrs;
    const char* ip;
    int port;
    size_t types;
};

void PrintTo(const MatchCase& c, std::ostream* os)
{
    *os << c.file;
}

class WsdMessageTest : public testing::TestWithParam<MatchCase> {};

TEST_P(WsdMessageTest, ReadsTheCameras)
{
    const MatchCase& c = GetParam();
    // An empty text would only mean the corpus file was not read, so it fails here instead of
    // being parsed.
    const std::string text = CorpusFile("wsd_message", c.file);
    ASSERT_FALSE(text.empty());
    onvif::WsdMessage message;
    ASSERT_TRUE(onvif::ParseWsdMessage(text, Address("192.168.0.10"), Address("255.255.255.0"), &message));
    EXPECT_EQ(message.kind, c.kind);
    ASSERT_EQ(message.cameras.size(), c.cameras);
    // Only the first camera is compared, so the two-match NVR file checks just its count plus
    // Channel 1.
    const onvif::OnvifCamera& camera = message.cameras.front();
    EXPECT_EQ(camera.endpoint, c.endpoint);
    EXPECT_EQ(camera.name, c.name);
    EXPECT_EQ(camera.hardware, c.hardware);
    EXPECT_EQ(camera.location, c.location);
    EXPECT_EQ(camera.xaddrs.size(), c.xaddrs);
    EXPECT_EQ(camera.ip, c.ip);
    EXPECT_EQ(camera.port, c.port);
    EXPECT_EQ(camera.types.size(), c.types);
}

INSTANTIATE_TEST_SUITE_P(
    Makers, WsdMessageTest,
    testing::Values(
        // An IPv6 XAddr beside the IPv4 one; names and locations percent-encoded.
        MatchCase{"soap12_prefixed_two_xaddrs", WsdKind::ProbeMatches, 1, "urn:uuid:1419d68a-1dd2-11b2-a105-0012ab34cd56",
                  "Front Door", "DS-2CD2042", "Gate/North", 2, "192.168.1.64", 80, 2},
        // Two IPv4 XAddrs: the one on the adapter's subnet (192.168.0.x), not the first.
        MatchCase{"soap12_whitespace_two_subnets", WsdKind::ProbeMatches, 1,
                  "urn:uuid:5f5a69c2-e0ae-504f-829b-00408c1a2b3c", "AXIS M3045-V", "M3045-V", "", 2, "192.168.0.90",
                  80, 1},
        MatchCase{"soap11_default_namespaces", WsdKind::ProbeMatches, 1,
                  "urn:uuid:a1b2c3d4-0000-1111-2222-333344445555", "IPC", "IPC-HFW1230S", "", 1, "192.168.1.108", 80,
                  1},
        MatchCase{"minimal_no_optional_parts", WsdKind::ProbeMatches, 1,
                  "urn:uuid:00000000-0000-0000-0000-00000000beef", "", "", "", 1, "192.168.1.5", 8899, 0},
        MatchCase{"nvr_two_matches", WsdKind::ProbeMatches, 2, "urn:uuid:11111111-2222-3333-4444-000000000001",
                  "Channel 1", "", "", 1, "192.168.1.30", 8001, 1},
        MatchCase{"hello_discovery11", WsdKind::Hello, 1, "urn:uuid:cafe0000-0000-4000-8000-000000000042", "Lobby", "",
                  "city/Z\xC3\xBCrich", 1, "192.168.1.77", 80, 1},
        MatchCase{"bye_endpoint_only", WsdKind::Bye, 1, "urn:uuid:1419d68a-1dd2-11b2-a105-0012ab34cd56", "", "", "", 0,
                  "", 0, 0}));

// Zero address and mask suffice because only relatesTo is checked, not which XAddr gets picked.
TEST(WsdMessage, RelatesToNamesTheProbe)
{
    onvif::WsdMessage message;
    ASSERT_TRUE(onvif::ParseWsdMessage(CorpusFile("wsd_message", "soap12_whitespace_two_subnets"), Address("0.0.0.0"),
                                       Address("0.0.0.0"), &message));
    EXPECT_EQ(message.relatesTo, "urn:uuid:0a6dc791-2be6-4991-9af1-454778a1917a");
}

struct RejectCase {
    const char* name;
    std::string text;
};

void PrintTo(const RejectCase& c, std::ostream* os)
{
    *os << c.name;
}

class WsdRejectTest : public testing::TestWithParam<RejectCase> {};

// A refused message must also leave no cameras behind, not a partial list.
TEST_P(WsdRejectTest, IsRefused)
{
    onvif::WsdMessage message;
    EXPECT_FALSE(onvif::ParseWsdMessage(GetParam().text, Address("192.168.1.10"), Address("255.255.255.0"), &message));
    EXPECT_TRUE(message.cameras.empty());
}

// Declares the SOAP 1.2, addressing and discovery namespaces as s, a and d, so each hand-written
// case differs from a valid message only in its body.
const std::string kEnvelopeStart =
    "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
    "xmlns:a=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
    "xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\"><s:Body>";
const std::string kEnvelopeEnd = "</s:Body></s:Envelope>";

// A valid one-match ProbeMatches with size spaces inside Scopes; Padded(0).size() is the fixed
// overhead, so the total length is that overhead plus size.
std::string Padded(size_t size)
{
    std::string text = kEnvelopeStart +
                       "<d:ProbeMatches><d:ProbeMatch><a:EndpointReference><a:Address>urn:uuid:1</a:Address>"
                       "</a:EndpointReference><d:Scopes>";
    text += std::string(size, ' ');
    return text + "</d:Scopes></d:ProbeMatch></d:ProbeMatches>" + kEnvelopeEnd;
}

// Truncated keeps the first 400 characters of a valid file; TooLarge is the overhead longer than
// kMaxDatagramBytes.
INSTANTIATE_TEST_SUITE_P(
    NotProbeMatches, WsdRejectTest,
    testing::Values(
        RejectCase{"Probe", CorpusFile("wsd_message", "probe_not_a_match")},
        // The entities are not expanded, so no endpoint comes of them.
        RejectCase{"EntityDeclaration", CorpusFile("wsd_message", "entity_declaration")},
        RejectCase{"Empty", ""},
        RejectCase{"NotXml", "M-SEARCH * HTTP/1.1\r\n\r\n"},
        RejectCase{"Truncated", CorpusFile("wsd_message", "soap12_prefixed_two_xaddrs").substr(0, 400)},
        RejectCase{"EnvelopeInOtherNamespace",
                   "<s:Envelope xmlns:s=\"urn:other\"><s:Body></s:Body></s:Envelope>"},
        RejectCase{"MatchesInOtherNamespace",
                   kEnvelopeStart + "<x:ProbeMatches xmlns:x=\"urn:other\"><x:ProbeMatch/></x:ProbeMatches>" +
                       kEnvelopeEnd},
        RejectCase{"NoEndpoint",
                   kEnvelopeStart + "<d:ProbeMatches><d:ProbeMatch><d:XAddrs>http://192.168.1.5/</d:XAddrs>"
                                    "</d:ProbeMatch></d:ProbeMatches>" +
                       kEnvelopeEnd},
        RejectCase{"NoMatches", kEnvelopeStart + "<d:ProbeMatches/>" + kEnvelopeEnd},
        RejectCase{"TooLarge", Padded(onvif::kMaxDatagramBytes)}),
    [](const testing::TestParamInfo<RejectCase>& info) { return info.param.name; });

// Padding by the limit minus the overhead yields exactly kMaxDatagramBytes, which is accepted;
// with TooLarge above this shows the limit itself is allowed.
TEST(WsdMessage, AcceptsJustBelowTheSizeLimit)
{
    onvif::WsdMessage message;
    const std::string text = Padded(onvif::kMaxDatagramBytes - Padded(0).size());
    ASSERT_EQ(text.size(), onvif::kMaxDatagramBytes);
    EXPECT_TRUE(onvif::ParseWsdMessage(text, Address("192.168.1.10"), Address("255.255.255.0"), &message));
}

struct DecodeCase {
    const char* encoded;
    const char* decoded;
};

class PercentDecodeTest : public testing::TestWithParam<DecodeCase> {};

// A complete %XX escape decodes in either letter case; an incomplete or non-hex escape is kept as
// written, as in "%zz%41" giving "%zzA".
TEST_P(PercentDecodeTest, Decodes)
{
    EXPECT_EQ(onvif::PercentDecode(GetParam().encoded), GetParam().decoded);
}

INSTANTIATE_TEST_SUITE_P(Escapes, PercentDecodeTest,
                         testing::Values(DecodeCase{"Front%20Door", "Front Door"}, DecodeCase{"a%2fb%2Fc", "a/b/c"},
                                         DecodeCase{"100%", "100%"}, DecodeCase{"%4", "%4"},
                                         DecodeCase{"%zz%41", "%zzA"}, DecodeCase{"", ""}));

TEST(WsdMessage, ChoosesAnHttpIPv4XAddr)
{
    onvif::OnvifCamera camera;
    camera.xaddrs = {"https://192.168.1.9/onvif", "http://[fe80::1]/onvif", "http://camera.local/onvif",
                     "http://192.168.1.9:99999/onvif", "http://10.1.1.1:8000/onvif"};
    ASSERT_TRUE(onvif::ChooseXAddr(&camera, Address("192.168.1.10"), Address("255.255.255.0")));
    EXPECT_EQ(camera.xaddr, "http://10.1.1.1:8000/onvif");
    EXPECT_EQ(camera.port, 8000);
    // With no usable XAddr the choice fails and clears xaddr, even though the previous call had
    // set it.
    camera.xaddrs = {"http://[fe80::1]/onvif"};
    EXPECT_FALSE(onvif::ChooseXAddr(&camera, Address("192.168.1.10"), Address("255.255.255.0")));
    EXPECT_TRUE(camera.xaddr.empty());
}

TEST(WsdMessage, ProbeAsksForVideoTransmittersWithAFreshId)
{
    const std::string a = onvif::NewMessageId();
    const std::string b = onvif::NewMessageId();
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.starts_with("urn:uuid:"));
    // "urn:uuid:" is 9 characters and the UUID text 36.
    EXPECT_EQ(a.size(), 9u + 36u);
    onvif::SoapDocument doc;
    ASSERT_TRUE(doc.Parse(onvif::BuildProbe(a)));
    EXPECT_EQ(doc.Envelope().Namespace(), onvif::kSoap12);
    EXPECT_EQ(doc.Header().Child("MessageID").Text(), a);
    EXPECT_EQ(doc.Payload().LocalName(), "Probe");
    EXPECT_EQ(doc.Payload().Child("Types").Text(), "dn:NetworkVideoTransmitter");
    // The dn prefix must be declared where Types is, resolving to the ONVIF network namespace.
    EXPECT_EQ(doc.Payload().Child("Types").ResolvePrefix("dn:NetworkVideoTransmitter"),
              "http://www.onvif.org/ver10/network/wsdl");
}

}  // namespace
