// SPDX-License-Identifier: GPL-3.0-or-later
// A camera's device-service answer: every reader either refuses it or gives
// values in range, and a fault always maps to a failure with a message.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string_view>

#include "fuzz_check.h"
#include "onvif/device_messages.h"
#include "onvif/soap_fault.h"

// Parses the input as a SOAP document, then runs every device-service reader over its payload.
// Only the fault mapping, the interface prefixes and the HTTP port are checked; the other readers
// need only return.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    onvif::SoapDocument doc;
    if (!doc.Parse(std::string_view(reinterpret_cast<const char*>(data), size)))
        return 0;
    onvif::SoapFault fault;
    if (onvif::ReadSoapFault(doc, &fault)) {
        const onvif::OnvifResult result = onvif::MapFault(fault);
        // A fault that reads back must map to a failure carrying a message.
        FUZZ_CHECK(!result.Ok() && !result.message.empty());
    }
    const onvif::XmlElement payload = doc.Payload();
    std::time_t when = 0;
    onvif::ReadSystemDateAndTime(payload, &when);
    onvif::DeviceInformation info;
    onvif::ReadDeviceInformation(payload, &info);
    std::vector<onvif::NetworkInterface> interfaces;
    if (onvif::ReadNetworkInterfaces(payload, &interfaces)) {
        for (const onvif::NetworkInterface& ni : interfaces)
            FUZZ_CHECK(ni.prefix >= 0 && ni.prefix <= 32);
    }
    // `list` and `flag` are handed to several readers in turn, so a reader may start from what an
    // earlier one left in them.
    std::vector<std::string> list;
    onvif::ReadGateway(payload, &list);
    bool flag = false;
    onvif::ReadDns(payload, &flag, &list);
    int port = 0;
    if (onvif::ReadHttpPort(payload, &port, &flag))
        FUZZ_CHECK(port >= 0 && port <= 65535);
    onvif::ReadRebootNeeded(payload, &flag);
    return 0;
}
