// SPDX-License-Identifier: GPL-3.0-or-later
// The first-entry rules over fixture adapter tables, and the parsers of the
// system files the Linux reader uses.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "netcard/linux_adapter_reader.h"
#include "netcard/net_card_info.h"

namespace {

// Hands out a fixed table and per-index DNS lists. readable lets ReadAdapters report failure while
// still filling the table.
class FixtureReader final : public IAdapterReader {
public:
    bool ReadAdapters(std::vector<AdapterDetail>& adapters) override
    {
        adapters = table;
        return readable;
    }
    bool ReadDnsServers(const AdapterDetail& adapter, std::vector<std::string>& servers) override
    {
        // An index without an entry in dns stands for a DNS query that fails.
        const auto found = dns.find(adapter.index);
        if (found == dns.end())
            return false;  // the query fails
        servers = found->second;
        return true;
    }

    std::vector<AdapterDetail> table;
    std::map<unsigned, std::vector<std::string>> dns;
    bool readable = true;
};

// name is the description up to its first space, so "eth0 (Example NIC)" gives eth0, and "wlan0",
// having no space, stays whole.
AdapterDetail Adapter(unsigned index, const char* description, std::vector<std::pair<std::string, std::string>> ipv4,
                      std::vector<std::string> gateways)
{
    AdapterDetail d;
    d.index = index;
    d.name = std::string(description).substr(0, std::string(description).find(" "));
    d.description = description;
    // The sixth byte is 0x5e plus the index, making each adapter's MAC distinct: index 2 gives
    // 0x60, hence 001A2B3C4D60. Bytes 6 and 7 lie past addressLength.
    const uint8_t mac[8] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, static_cast<uint8_t>(0x5e + index), 0x77, 0x88};
    std::memcpy(d.address, mac, sizeof mac);
    d.addressLength = 6;
    d.ipv4 = std::move(ipv4);
    d.gateways = std::move(gateways);
    return d;
}

TEST(EnumAdapters, TakesFirstAddressFirstGatewayAndFirstTwoDnsServersInSystemOrder)
{
    FixtureReader reader;
    reader.table = {
        Adapter(2, "eth0 (Example NIC)", {{"192.168.1.20", "255.255.255.0"}, {"10.1.1.1", "255.0.0.0"}},
                {"192.168.1.1", "192.168.1.254"}),
        Adapter(3, "wlan0", {{"10.0.0.5", "255.0.0.0"}}, {}),
        Adapter(4, "tun0", {}, {}),
    };
    // eth0 has three servers, to show the third is dropped; wlan0 has one, to show the second
    // field stays empty.
    reader.dns = {{2, {"192.168.1.1", "8.8.8.8", "9.9.9.9"}}, {3, {"10.0.0.1"}}};  // tun0's query fails

    std::vector<AdapterInfo> adapters(1);  // never cleared: appended to
    ASSERT_EQ(CNetCardInfo(&reader).EnumAdapters(adapters), 1);
    ASSERT_EQ(adapters.size(), 4u);

    // adapters[0] is the entry that was there before; the reader's adapters follow it in table
    // order.
    const AdapterInfo& eth = adapters[1];
    EXPECT_EQ(eth.strDesc, "eth0 (Example NIC)");
    EXPECT_EQ(eth.strName, "eth0");  // how the window tells adapters apart
    EXPECT_EQ(eth.strMac, "001A2B3C4D60");
    EXPECT_EQ(eth.nAddrLen, 6u);
    // Of eth0's two addresses and two gateways, only the first of each is taken.
    EXPECT_EQ(eth.strIP, "192.168.1.20");
    EXPECT_EQ(eth.strMask, "255.255.255.0");
    EXPECT_EQ(eth.strGateway, "192.168.1.1");
    EXPECT_EQ(eth.strDns1, "192.168.1.1");
    EXPECT_EQ(eth.strDns2, "8.8.8.8");

    const AdapterInfo& wlan = adapters[2];
    EXPECT_EQ(wlan.strGateway, "");
    EXPECT_EQ(wlan.strDns1, "10.0.0.1");
    EXPECT_EQ(wlan.strDns2, "");

    // tun0 is still listed though it has no IPv4 address and its DNS query fails; those fields are
    // simply empty.
    const AdapterInfo& tun = adapters[3];
    EXPECT_EQ(tun.strIP, "");
    EXPECT_EQ(tun.strMask, "");
    EXPECT_EQ(tun.strDns1, "");
    EXPECT_EQ(tun.strDns2, "");
}

TEST(EnumAdapters, NoAdapterOrUnreadableTableLeavesTheVectorAlone)
{
    FixtureReader empty;
    std::vector<AdapterInfo> adapters(2);
    // An empty table counts as no adapters: it returns 0 without touching the vector's two
    // entries.
    EXPECT_EQ(CNetCardInfo(&empty).EnumAdapters(adapters), 0);
    EXPECT_EQ(adapters.size(), 2u);

    FixtureReader broken;
    broken.table = {Adapter(2, "eth0", {}, {})};
    // Here a table is filled but the read reports failure, and the result is the same as for an
    // empty table.
    broken.readable = false;
    EXPECT_EQ(CNetCardInfo(&broken).EnumAdapters(adapters), 0);
    EXPECT_EQ(adapters.size(), 2u);
}

TEST(AdapterMacText, IsTwelveUpperCaseDigitsWhateverTheLength)
{
    const uint8_t address[8] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e, 0xff, 0xff};
    // Only the first six bytes are shown; the trailing 0xff bytes do not appear.
    EXPECT_EQ(AdapterMacText(address), "001A2B3C4D5E");
}

TEST(LinuxFiles, DefaultRouteGatewaysPerInterfaceLowestMetricFirst)
{
    // The expected values show the hex gateway column read byte-reversed: 0101A8C0 becomes
    // 192.168.1.1. Only default routes (destination 00000000) with the gateway flag count. So the
    // 0001A8C0 row, the flag-0001 wlan0 row and the short bad line all give nothing.
    const std::string table =
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
        "eth0\t00000000\tFE01A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
        "eth0\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
        "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
        "wlan0\t00000000\t0100000A\t0003\t0\t0\t50\t00000000\t0\t0\t0\n"
        "wlan0\t00000000\t0200000A\t0001\t0\t0\t10\t00000000\t0\t0\t0\n"  // no gateway flag
        "bad\tzz\n";
    const auto gateways = ParseRouteGateways(table);
    // Both eth0 default routes are kept, metric 100 before metric 600, though the 600 row comes
    // first in the file.
    EXPECT_EQ(gateways.at("eth0"), (std::vector<std::string>{"192.168.1.1", "192.168.1.254"}));
    EXPECT_EQ(gateways.at("wlan0"), (std::vector<std::string>{"10.0.0.1"}));
    EXPECT_EQ(gateways.count("bad"), 0u);
}

TEST(LinuxFiles, NameServersAreIpv4InOrder)
{
    EXPECT_EQ(ParseResolvConf("# comment\nnameserver 10.0.0.1\nnameserver fe80::1\nsearch x\n"
                              "nameserver   8.8.8.8  \nnameserver bogus\n"),
              (std::vector<std::string>{"10.0.0.1", "8.8.8.8"}));
    // From the line named by the key, a %zone IPv6 entry is dropped. A #name suffix and a :port
    // suffix are cut off, leaving just the IPv4 address.
    EXPECT_EQ(ParseLinkServers("# private\nLLMNR=yes\nSERVERS=192.168.1.1 fe80::1%3 1.1.1.1#one.example "
                               "9.9.9.9:53\nDOMAINS=lan\n",
                               "SERVERS"),
              (std::vector<std::string>{"192.168.1.1", "1.1.1.1", "9.9.9.9"}));
    // A key with nothing after = gives an empty list.
    EXPECT_TRUE(ParseLinkServers("DNS=\n", "DNS").empty());
}

// The reader's DNS choice: per link first, then the global servers, where a
// local stub resolver does not count.
TEST(LinuxFiles, DnsServersPerLinkElseGlobal)
{
    namespace fs = std::filesystem;
    // A fake filesystem root in the test's temp directory, cleared first so files from an earlier
    // run cannot change the result.
    const fs::path root = fs::path(testing::TempDir()) / "vistrel-netcard-root";
    fs::remove_all(root);
    const auto write = [&](const std::string& path, const std::string& content) {
        // substr(1) drops the leading slash, because appending an absolute path to a filesystem
        // path would replace root instead of going under it.
        fs::create_directories((root / path.substr(1)).parent_path());
        std::ofstream(root / path.substr(1)) << content;
    };
    write("/run/systemd/resolve/netif/7", "SERVERS=192.168.7.1 192.168.7.2 192.168.7.3\n");
    write("/run/systemd/netif/links/8", "DNS=10.8.0.1\n");
    write("/etc/resolv.conf", "nameserver 127.0.0.53\nnameserver 10.0.0.53\n");
    // The reader looks for all its files under the given root.
    LinuxAdapterReader reader(root.string());
    const auto serversOf = [&](unsigned index) {
        AdapterDetail adapter;
        adapter.index = index;
        std::vector<std::string> servers;
        EXPECT_TRUE(reader.ReadDnsServers(adapter, servers));
        return servers;
    };
    // A systemd-resolved per-link file wins, and all three of its servers are returned.
    EXPECT_EQ(serversOf(7), (std::vector<std::string>{"192.168.7.1", "192.168.7.2", "192.168.7.3"}));
    // Without one, the networkd link file's DNS line is used.
    EXPECT_EQ(serversOf(8), (std::vector<std::string>{"10.8.0.1"}));
    EXPECT_EQ(serversOf(9), (std::vector<std::string>{"10.0.0.53"}));
    write("/run/systemd/resolve/resolv.conf", "nameserver 172.16.0.1\n");
    // Once systemd-resolved's own resolv.conf exists, it is preferred over /etc/resolv.conf.
    EXPECT_EQ(serversOf(9), (std::vector<std::string>{"172.16.0.1"}));
    fs::remove_all(root);
}

}  // namespace
