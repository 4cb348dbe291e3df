// SPDX-License-Identifier: GPL-3.0-or-later
// upgrade --from and assign --from with a list that holds ONVIF cameras: the
// list is refused before anything is sent, every ONVIF entry named; a native
// camera that also answers ONVIF stays a native entry. Inside the private
// network so that a refusal that failed could reach no one else.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "camera_list_file.h"
#include "cli.h"

namespace {

// List entries in the JSON form ParseCameraList reads; they differ in their protocol field.
const char* const kNative =
    R"({"protocol": "native", "mode": "C", "name": "Cam 1", "ip": "127.0.1.1", "port": 80, )"
    R"("mac": "02:56:53:00:00:01", "version": "48.53.210.12", "dhcp": false})";
// A native entry that carries an onvif object; it must still be read as native.
const char* const kNativeAnsweringOnvif =
    R"({"protocol": "native", "mode": "C", "name": "Cam 2", "ip": "127.0.0.50", "port": 80, )"
    R"("mac": "02:56:53:00:00:02", "version": "48.53.210.12", "dhcp": false, )"
    R"("onvif": {"endpoint": "urn:uuid:1", "xaddrs": ["http://127.0.0.50:8000/onvif/device_service"]}})";
const char* const kOnvif51 =
    R"({"protocol": "onvif", "mode": "ONVIF", "name": "Gate", "ip": "127.0.0.51", "port": 8000, "hardware": "NVT-1", )"
    R"("endpoint": "urn:uuid:2", "xaddrs": ["http://127.0.0.51:8000/onvif/device_service"], "scopes": []})";
const char* const kOnvif52 =
    R"({"protocol": "onvif", "mode": "ONVIF", "name": "Yard", "ip": "127.0.0.52", "port": 8000, "hardware": "NVT-1", )"
    R"("endpoint": "urn:uuid:3", "xaddrs": ["http://127.0.0.52:8000/onvif/device_service"], "scopes": []})";

// Builds a JSON array with one entry per line: two entries A and B give "[\nA,\nB\n]\n", and no
// entries give "[\n]\n".
std::string List(const std::vector<const char*>& entries)
{
    std::string text = "[";
    for (size_t i = 0; i < entries.size(); ++i)
        text += (i ? ",\n" : "\n") + std::string(entries[i]);
    return text + "\n]\n";
}

struct ListCase {
    const char* name;
    std::vector<const char*> entries;
    // A null refusal means the list must parse; otherwise this text must appear in the error.
    const char* refusal;  // nullptr: the list is read
};

void PrintTo(const ListCase& c, std::ostream* os)
{
    *os << c.name;
}

// Entries are numbered from 1 by their place in the list. When there are several ONVIF entries
// they are named together in list order, using "are".
const ListCase kCases[] = {
    {"NativeOnly", {kNative}, nullptr},
    {"NativeAnsweringOnvifToo", {kNative, kNativeAnsweringOnvif}, nullptr},
    {"OneOnvifEntry", {kNative, kOnvif51}, "entry 2 (127.0.0.51) is an ONVIF camera"},
    {"TwoOnvifEntries", {kOnvif51, kNative, kOnvif52}, "entry 1 (127.0.0.51), entry 3 (127.0.0.52) are ONVIF cameras"},
    {"OnlyOnvif", {kOnvif52}, "entry 1 (127.0.0.52) is an ONVIF camera"},
};

class CameraListProtocol : public testing::TestWithParam<ListCase> {};

TEST_P(CameraListProtocol, OnvifEntriesRefuseTheList)
{
    std::vector<BatchCamera> cameras;
    std::string why;
    const bool read = ParseCameraList(List(GetParam().entries), cameras, why);
    if (!GetParam().refusal) {
        EXPECT_TRUE(read) << why;
        // An accepted list keeps every entry, the native one answering ONVIF included.
        EXPECT_EQ(cameras.size(), GetParam().entries.size());
        return;
    }
    EXPECT_FALSE(read);
    EXPECT_NE(why.find(GetParam().refusal), std::string::npos) << why;
    // Every refusal must also say that nothing was sent.
    EXPECT_NE(why.find("nothing was sent"), std::string::npos) << why;
}

INSTANTIATE_TEST_SUITE_P(Lists, CameraListProtocol, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ListCase>& info) { return info.param.name; });

// The commands themselves: exit 2 with the refusal, nothing on standard output.
struct CommandCase {
    const char* name;
    std::vector<std::string> args;  // FILE stands for the list's path
};

void PrintTo(const CommandCase& c, std::ostream* os)
{
    *os << c.name;
}

class CommandRefusesOnvifList : public testing::TestWithParam<CommandCase> {};

TEST_P(CommandRefusesOnvifList, ExitsTwoNamingTheEntry)
{
    // mkstemp needs a writable array ending in XXXXXX, which it replaces. The descriptor is closed
    // at once and the file is reopened by path.
    char path[] = "/tmp/vistrel-onvif-list-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    // The temporary stream closes at the end of the statement, so the whole list is on disk before
    // RunCli reads it.
    std::ofstream(path, std::ios::binary) << List({kNative, kOnvif51});

    std::vector<std::string> args = GetParam().args;
    for (std::string& arg : args) {
        if (arg == "FILE")
            arg = path;
    }
    std::istringstream in;
    CliInput input;
    input.in = &in;
    input.env = [](const char*) -> std::optional<std::string> { return std::nullopt; };
    std::ostringstream out;
    std::ostringstream err;
    const int code = RunCli(args, input, out, err);
    // The file is removed right after the run, before anything is checked.
    std::remove(path);
    EXPECT_EQ(code, CLI_BAD_ARGUMENTS) << err.str();
    EXPECT_NE(err.str().find("entry 2 (127.0.0.51) is an ONVIF camera"), std::string::npos) << err.str();
    // Exit 2 (CLI_BAD_ARGUMENTS) with the refusal on stderr and nothing on stdout.
    EXPECT_TRUE(out.str().empty()) << out.str();
}

// Both commands must refuse the same native-plus-ONVIF list; the second entry is the ONVIF one.
INSTANTIATE_TEST_SUITE_P(
    Commands, CommandRefusesOnvifList,
    testing::Values(CommandCase{"Upgrade",
                                {"upgrade", "--from", "FILE", "--user", "admin", "--password", "x", "--smart"}},
                    CommandCase{"Assign",
                                {"assign", "--from", "FILE", "--first", "127.0.1.100", "--user", "admin",
                                 "--password", "x", "--bind", "127.0.0.1"}}),
    [](const testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

}  // namespace
