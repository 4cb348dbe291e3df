// SPDX-License-Identifier: GPL-3.0-or-later
// The Linux reader on real interfaces: a pair of virtual adapters made inside
// the private network, with addresses, a default route and a hardware address
// of our own.
#include <gtest/gtest.h>
#include <net/if.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "netcard/linux_adapter_reader.h"
#include "netcard/net_card_info.h"

namespace {

// True only when the shell exits with status 0; with commands joined by &&, the first failing one
// ends the chain and makes the whole string fail.
bool Shell(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

TEST(LinuxAdapterReader, ReadsIpv4AdaptersInIndexOrder)
{
    // vst-a gets two addresses, a fixed MAC and a default route, and vst-b gets one /26 address.
    // The vst-c/vst-d pair stays down with no address, so it must not be listed.
    ASSERT_TRUE(Shell("ip link add vst-a type veth peer name vst-b && ip link set vst-a address 02:1a:2b:3c:4d:5e && "
                      "ip addr add 198.51.100.7/24 dev vst-a && ip addr add 203.0.113.9/16 dev vst-a && "
                      "ip addr add 192.0.2.66/26 dev vst-b && "
                      "ip link set vst-a up && ip link set vst-b up && "
                      "ip route add default via 198.51.100.1 dev vst-a metric 20 && "
                      "ip link add vst-c type veth peer name vst-d"));

    std::vector<AdapterInfo> adapters;
    // 1 means at least one adapter was found.
    ASSERT_EQ(CNetCardInfo().EnumAdapters(adapters), 1);
    ASSERT_EQ(adapters.size(), 2u) << "loopback and interfaces without IPv4 are left out";
    // The kernel assigns interface indexes, so which end comes first is read from it instead of
    // assumed.
    const bool aFirst = if_nametoindex("vst-a") < if_nametoindex("vst-b");
    const AdapterInfo& a = adapters[aFirst ? 0 : 1];
    const AdapterInfo& b = adapters[aFirst ? 1 : 0];
    // rfind at position 0 tests that the description begins with the interface name.
    EXPECT_EQ(a.strDesc.rfind("vst-a", 0), 0u) << a.strDesc;
    EXPECT_EQ(b.strDesc.rfind("vst-b", 0), 0u) << b.strDesc;
    // 02:1a:2b:3c:4d:5e becomes twelve upper-case hex digits with no separators.
    EXPECT_EQ(a.strMac, "021A2B3C4D5E");
    EXPECT_EQ(a.nAddrLen, 6u);
    EXPECT_EQ(a.strIP, "198.51.100.7") << "the first address only";
    EXPECT_EQ(a.strMask, "255.255.255.0");
    EXPECT_EQ(a.strGateway, "198.51.100.1");
    EXPECT_EQ(b.strIP, "192.0.2.66");
    EXPECT_EQ(b.strMask, "255.255.255.192");
    EXPECT_EQ(b.strGateway, "");
    // vst-b's MAC is chosen by the kernel, so only its length is checked.
    EXPECT_EQ(b.strMac.size(), 12u);

    // Deleting one end of a veth pair deletes its peer too, so two deletions remove all four
    // interfaces.
    Shell("ip link del vst-a; ip link del vst-c");
}

TEST(LinuxAdapterReader, OnlyLoopbackMeansNoAdapters)
{
    std::vector<AdapterInfo> adapters;
    // 0 means nothing besides loopback was found, and the vector is left untouched.
    EXPECT_EQ(CNetCardInfo().EnumAdapters(adapters), 0);
    EXPECT_TRUE(adapters.empty());
}

}  // namespace
