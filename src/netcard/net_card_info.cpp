// SPDX-License-Identifier: GPL-3.0-or-later
#include "netcard/net_card_info.h"

#include <cstdio>

#include "netcard/linux_adapter_reader.h"

// The reader is not owned; a caller that passes one must keep it alive across EnumAdapters calls.
CNetCardInfo::CNetCardInfo(IAdapterReader* reader) : m_reader(reader) {}

std::string AdapterMacText(const uint8_t (&address)[8])
{
    // Twelve hex digits plus the terminator fit in 16 bytes. Bytes 6 and 7 and the address length
    // are ignored, so a shorter address prints its zero fill.
    char text[16];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X%02X%02X", address[0], address[1], address[2], address[3],
                  address[4], address[5]);
    return text;
}

int CNetCardInfo::EnumAdapters(std::vector<AdapterInfo>& adapters)
{
    // Constructed on every call, even when m_reader is set and it goes unused.
    LinuxAdapterReader systemReader;
    IAdapterReader& reader = m_reader != nullptr ? *m_reader : static_cast<IAdapterReader&>(systemReader);

    std::vector<AdapterDetail> details;
    // An empty list is treated as a failure, like an unreadable table.
    if (!reader.ReadAdapters(details) || details.empty()) {
        // Standard output is the command-line tool's data channel.
        std::fputs("No Network Adapters Found on System.\r\n", stderr);
        return 0;
    }
    for (const AdapterDetail& detail : details) {
        AdapterInfo info;
        info.nAddrLen = detail.addressLength;
        info.strMac = AdapterMacText(detail.address);
        info.strName = detail.name;
        info.strDesc = detail.description;
        // Only the first IPv4 address and, below, the first gateway are kept.
        if (!detail.ipv4.empty()) {
            info.strIP = detail.ipv4.front().first;
            info.strMask = detail.ipv4.front().second;
        }
        if (!detail.gateways.empty())
            info.strGateway = detail.gateways.front();
        // A failed query leaves both DNS texts empty; enumeration goes on.
        std::vector<std::string> dns;
        if (reader.ReadDnsServers(detail, dns)) {
            // At most the first two DNS servers are kept.
            if (dns.size() > 0)
                info.strDns1 = dns[0];
            if (dns.size() > 1)
                info.strDns2 = dns[1];
        }
        adapters.push_back(std::move(info));
    }
    return 1;
}
