// SPDX-License-Identifier: GPL-3.0-or-later
// The device service's answers as cameras write them, the faults they send
// and the plain results those become, and the change requests we send.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corpus_file.h"
#include "onvif/device_messages.h"
#include "onvif/soap_fault.h"

namespace {

// Reads a reply from the fuzz corpus into doc and returns its payload. It uses EXPECT because
// ASSERT can only be used in a function returning void.
onvif::XmlElement Payload(onvif::SoapDocument& doc, const char* file)
{
    EXPECT_TRUE(doc.Parse(CorpusFile("onvif_reply", file))) << file;
    return doc.Payload();
}

TEST(DeviceAnswers, ClockDeviceInformationGatewayAndPort)
{
    // One document is parsed again for each file, and each payload is read before the next Parse.
    onvif::SoapDocument doc;
    std::time_t when = 0;
    // when starts at 0, so the expected value can only have come from the reader.
    ASSERT_TRUE(onvif::ReadSystemDateAndTime(Payload(doc, "system_date_and_time"), &when));
    EXPECT_EQ(when, 1284623445);

    onvif::DeviceInformation info;
    ASSERT_TRUE(onvif::ReadDeviceInformation(Payload(doc, "device_information"), &info));
    EXPECT_EQ(info.manufacturer, "Acme Vision");
    EXPECT_EQ(info.model, "AV-200");
    EXPECT_EQ(info.firmware, "V5.4.0 build 160530");
    EXPECT_EQ(info.serial, "AV2000012345");
    EXPECT_EQ(info.hardwareId, "88");

    std::vector<std::string> gateways;
    ASSERT_TRUE(onvif::ReadGateway(Payload(doc, "gateway"), &gateways));
    EXPECT_EQ(gateways, std::vector<std::string>{"192.168.1.1"});

    int port = 0;
    bool enabled = false;
    ASSERT_TRUE(onvif::ReadHttpPort(Payload(doc, "network_protocols"), &port, &enabled));
    EXPECT_EQ(port, 8080);  // HTTP's first port, not RTSP's
    EXPECT_TRUE(enabled);

    // fromDhcp starts true, so reading false proves the reader wrote it.
    bool fromDhcp = true;
    std::vector<std::string> dns;
    ASSERT_TRUE(onvif::ReadDns(Payload(doc, "dns_manual"), &fromDhcp, &dns));
    EXPECT_FALSE(fromDhcp);
    EXPECT_EQ(dns, (std::vector<std::string>{"8.8.8.8", "192.168.1.1"}));

    // reboot starts false for the same reason.
    bool reboot = false;
    ASSERT_TRUE(onvif::ReadRebootNeeded(Payload(doc, "reboot_needed"), &reboot));
    EXPECT_TRUE(reboot);
}

// One interface reply shape, with the values its reply must yield.
struct InterfaceCase {
    const char* file;
    bool dhcp;
    const char* ip;
    int prefix;
    const char* mac;
};

class InterfaceTest : public testing::TestWithParam<InterfaceCase> {};

TEST_P(InterfaceTest, ReadsTheAddressInUse)
{
    onvif::SoapDocument doc;
    std::vector<onvif::NetworkInterface> interfaces;
    ASSERT_TRUE(onvif::ReadNetworkInterfaces(Payload(doc, GetParam().file), &interfaces));
    ASSERT_EQ(interfaces.size(), 1u);
    EXPECT_EQ(interfaces[0].token, "eth0");
    EXPECT_EQ(interfaces[0].dhcp, GetParam().dhcp);
    EXPECT_EQ(interfaces[0].ip, GetParam().ip);
    EXPECT_EQ(interfaces[0].prefix, GetParam().prefix);
    EXPECT_EQ(interfaces[0].mac, GetParam().mac);
}

// One manual and one DHCP reply; both carry token eth0 but differ in address, prefix and MAC.
INSTANTIATE_TEST_SUITE_P(Shapes, InterfaceTest,
                         testing::Values(InterfaceCase{"network_interfaces_manual", false, "192.168.1.64", 24,
                                                       "00:12:ab:34:cd:56"},
                                         InterfaceCase{"network_interfaces_dhcp", true, "10.0.0.20", 16,
                                                       "00:40:8c:1a:2b:3c"}));

// Each reader checks that the payload is its own operation's answer and rejects another's, even a
// well-formed one.
TEST(DeviceAnswers, ReadersRefuseAnotherOperationsAnswer)
{
    onvif::SoapDocument doc;
    onvif::DeviceInformation info;
    EXPECT_FALSE(onvif::ReadDeviceInformation(Payload(doc, "gateway"), &info));
    std::time_t when = 0;
    EXPECT_FALSE(onvif::ReadSystemDateAndTime(Payload(doc, "device_information"), &when));
}

// A fault file, the error it must map to, and a piece of its reason text that the message has to
// keep.
struct FaultCase {
    const char* file;
    onvif::OnvifError error;
    const char* reasonPart;
};

class FaultTest : public testing::TestWithParam<FaultCase> {};

TEST_P(FaultTest, BecomesAPlainResult)
{
    onvif::SoapDocument doc;
    ASSERT_TRUE(doc.Parse(CorpusFile("onvif_reply", GetParam().file)));
    onvif::SoapFault fault;
    // ReadSoapFault takes the whole document, not the payload.
    ASSERT_TRUE(onvif::ReadSoapFault(doc, &fault));
    const onvif::OnvifResult result = onvif::MapFault(fault);
    EXPECT_EQ(result.error, GetParam().error);
    EXPECT_NE(result.message.find(GetParam().reasonPart), std::string::npos) << result.message;
}

// Two different authentication faults, one of them SOAP 1.1, both map to AccountRefused. A fault
// with no recognised code falls back to the generic Fault and keeps its reason.
INSTANTIATE_TEST_SUITE_P(
    Faults, FaultTest,
    testing::Values(FaultCase{"fault_not_authorized", onvif::OnvifError::AccountRefused, "Sender not Authorized"},
                    FaultCase{"fault_soap11_failed_authentication", onvif::OnvifError::AccountRefused,
                              "could not be authenticated"},
                    FaultCase{"fault_action_not_supported", onvif::OnvifError::NotSupported, "Not Implemented"},
                    FaultCase{"fault_invalid_arg_val", onvif::OnvifError::InvalidValue, "IPv4 address is invalid"},
                    FaultCase{"fault_unknown", onvif::OnvifError::Fault, "Busy"}));

TEST(DeviceAnswers, AnswerWithoutFaultIsNoFault)
{
    onvif::SoapDocument doc;
    // Called only to parse the reply into doc; its payload is not needed.
    Payload(doc, "device_information");
    onvif::SoapFault fault;
    EXPECT_FALSE(onvif::ReadSoapFault(doc, &fault));
}

// The change requests, read back as a camera reads them.
TEST(DeviceRequests, SetNetworkInterfacesManualAndDhcp)
{
    onvif::InterfaceChange change;
    change.token = "eth0";
    change.ip = "192.168.1.70";
    change.prefix = 23;
    onvif::SoapDocument doc;
    // The request is wrapped in an envelope and parsed back, so the check is on the XML a camera
    // would receive rather than on the built text.
    ASSERT_TRUE(doc.Parse(onvif::SoapEnvelope("", onvif::SetNetworkInterfacesRequest(change))));
    const onvif::XmlElement request = doc.Payload();
    EXPECT_EQ(request.Namespace(), onvif::kDeviceNs);
    EXPECT_EQ(request.Child("InterfaceToken").Text(), "eth0");
    const onvif::XmlElement ipv4 = request.Child("NetworkInterface").Child("IPv4");
    EXPECT_EQ(ipv4.PathText({"Manual", "Address"}), "192.168.1.70");
    // The prefix is written as a plain decimal number.
    EXPECT_EQ(ipv4.PathText({"Manual", "PrefixLength"}), "23");
    EXPECT_EQ(ipv4.Child("DHCP").Text(), "false");

    change.dhcp = true;
    ASSERT_TRUE(doc.Parse(onvif::SoapEnvelope("", onvif::SetNetworkInterfacesRequest(change))));
    // With dhcp set, no Manual element is sent and DHCP reads true; a missing child tests as
    // false.
    EXPECT_FALSE(doc.Payload().Child("NetworkInterface").Child("IPv4").Child("Manual"));
    EXPECT_EQ(doc.Payload().Child("NetworkInterface").Child("IPv4").Child("DHCP").Text(), "true");
}

TEST(DeviceRequests, ValuesAreEscaped)
{
    onvif::SoapDocument doc;
    // The value holds a closing tag and an element. Reading it back verbatim as text shows it was
    // escaped rather than ending IPv4Address early.
    ASSERT_TRUE(doc.Parse(onvif::SoapEnvelope("", onvif::SetGatewayRequest("1.2.3.4</tds:IPv4Address><x/>"))));
    EXPECT_EQ(doc.Payload().Child("IPv4Address").Text(), "1.2.3.4</tds:IPv4Address><x/>");
}

TEST(DeviceRequests, DnsAndHttpPort)
{
    onvif::SoapDocument doc;
    ASSERT_TRUE(doc.Parse(onvif::SoapEnvelope("", onvif::SetDnsRequest({"8.8.8.8", "1.1.1.1"}))));
    // One DNSManual element per server, in the order given.
    const auto servers = doc.Payload().Children("DNSManual");
    ASSERT_EQ(servers.size(), 2u);
    EXPECT_EQ(servers[1].Child("IPv4Address").Text(), "1.1.1.1");
    EXPECT_EQ(doc.Payload().Child("FromDHCP").Text(), "false");
    ASSERT_TRUE(doc.Parse(onvif::SoapEnvelope("", onvif::SetHttpPortRequest(8081))));
    // The port goes into a NetworkProtocols entry named HTTP.
    EXPECT_EQ(doc.Payload().PathText({"NetworkProtocols", "Port"}), "8081");
    EXPECT_EQ(doc.Payload().PathText({"NetworkProtocols", "Name"}), "HTTP");
}

}  // namespace
