// SPDX-License-Identifier: GPL-3.0-or-later
// vistrel-cli discover without --bind inside the private network: every
// adapter that is up is searched, each camera listed with its adapter.
#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli.h"
#include "discovery/camera_network.h"

namespace {

struct CliRun {
    int exitCode;
    std::string out;
    std::string err;
};

CliRun RunTool(const std::vector<std::string>& args)
{
    std::ostringstream out;
    std::ostringstream err;
    const int code = RunCli(args, out, err);
    return {code, out.str(), err.str()};
}

TEST(CliEveryAdapter, WithoutAnAdapterUpItFailsSayingWhy)
{
    const CliRun run = RunTool({"discover", "--seconds", "1"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("no network adapter is up with an IPv4 address"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}

// A bridge made first (as a container engine's is), then two camera
// networks: one camera answers by broadcast, the other directly.
TEST(CliEveryAdapter, ListsTheCamerasOfEveryAdapterWithTheirAdapter)
{
    CameraNetwork east("vse", "10.31.0.1", "10.31.0.20", 0x31, true);
    CameraNetwork west("vsw", "10.32.0.1", "10.32.0.20", 0x32, false);
    ASSERT_TRUE(east.Ready());
    ASSERT_TRUE(west.Ready());
    ASSERT_EQ(std::system("ip link add vsbr type bridge && ip addr add 172.17.0.1/16 dev vsbr && ip link set vsbr up"),
              0);
    // An adapter that is down is not searched.
    ASSERT_EQ(std::system("ip link add vsd type veth peer name vsdc && ip addr add 10.33.0.1/24 dev vsd"), 0);

    CliRun run = RunTool({"discover", "--seconds", "2", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Json::Value list;
    std::istringstream in(run.out);
    std::string errors;
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &list, &errors)) << errors << run.out;
    std::map<std::string, std::string> adapterOf;
    for (const Json::Value& camera : list)
        adapterOf[camera["ip"].asString()] = camera["adapter"].asString();
    EXPECT_EQ(adapterOf, (std::map<std::string, std::string>{{"10.31.0.20", "vse"}, {"10.32.0.20", "vsw"}}))
        << run.out;

    run = RunTool({"discover", "--seconds", "2"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("\t10.31.0.20\t"), std::string::npos) << run.out;
    std::istringstream lines(run.out);
    int listed = 0;
    for (std::string line; std::getline(lines, line); ++listed) {
        const std::string last = line.substr(line.rfind('\t') + 1);
        EXPECT_EQ(last, line.find("10.31.0.20") != std::string::npos ? "vse" : "vsw") << line;
    }
    EXPECT_EQ(listed, 2);

    // --bind keeps the search to that adapter, and the listing as before.
    run = RunTool({"discover", "--bind", "10.32.0.1", "--seconds", "2"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.find("10.31.0.20"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("10.32.0.20"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("vsw"), std::string::npos) << run.out;
    EXPECT_EQ(std::system("ip link del vsbr && ip link del vsd"), 0);
}

}  // namespace
