// SPDX-License-Identifier: GPL-3.0-or-later
// The watch's events from sequences of replies and refreshes through the real
// camera table, and how the events are printed.
#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/camera_table.h"
#include "app/memory_camera_list.h"
#include "camera_watch.h"
#include "discover_command.h"
#include "discovery/discovery_codec.h"
#include "conflict_watch.h"
#include "watch_output.h"

namespace {

// Camera n as its search reply decodes: MAC 02:00:00:00:00:0n at 192.168.1.n.
DeviceRecord Cam(int n)
{
    // Starts from ClearedRecord, so every field not set below keeps its cleared value. Only the
    // last MAC byte and the last IP octet vary with n, so Describe's number for the camera equals
    // n, and both agree only while n fits in one byte.
    DeviceRecord r = ClearedRecord();
    const uint8_t mac[6] = {0x02, 0, 0, 0, 0, static_cast<uint8_t>(n)};
    std::memcpy(r.byMac, mac, sizeof mac);
    PutFieldText(r.szIP, "192.168.1." + std::to_string(n));
    PutFieldText(r.szMask, "255.255.255.0");
    PutFieldText(r.szName, "Cam " + std::to_string(n));
    PutFieldText(r.szVersion, "48.53.210.12");
    r.nHttpPort = 80;
    r.bSeen = 1;
    // The family is classified from the same version text written above. WithVersion below changes
    // only the text and leaves this family as Cam set it.
    r.nFamily = ClassifyFamily("48.53.210.12");
    return r;
}

// Each With helper takes the record by value and returns the edited copy. They can therefore nest,
// as in WithVersion(WithPort(WithName(kOne, ...))), without altering the constant they start from.
DeviceRecord WithIp(DeviceRecord r, const char* ip)
{
    PutFieldText(r.szIP, ip);
    return r;
}
DeviceRecord WithName(DeviceRecord r, const char* name)
{
    PutFieldText(r.szName, name);
    return r;
}
DeviceRecord WithPort(DeviceRecord r, uint16_t port)
{
    r.nHttpPort = port;
    return r;
}
DeviceRecord WithVersion(DeviceRecord r, const char* version)
{
    PutFieldText(r.szVersion, version);
    return r;
}
DeviceRecord WithMask(DeviceRecord r, const char* mask)
{
    PutFieldText(r.szMask, mask);
    return r;
}

// One step of what discovery reports: a reply, or a refresh (no record).
struct Step {
    // An empty optional marks a refresh. EventsOf branches on it to call RefreshTable and
    // OnRefresh instead of AddOrUpdateDevice and OnReply.
    std::optional<DeviceRecord> reply;
};
const Step kRefresh{std::nullopt};
Step Reply(const DeviceRecord& r)
{
    return Step{r};
}

// An event as "KIND LAST-MAC-BYTE IP", a change with " field:old>new" per field.
std::string Describe(const WatchEvent& event)
{
    std::string text = std::string(WatchEventName(event.kind)) + " " + std::to_string(event.camera.byMac[5]) + " " +
                       std::string(FieldText(event.camera.szIP));
    for (const WatchedField field : event.fields) {
        // One lambda reads the watched field from either record, which gives the old value from
        // event.before and the new one from event.camera. Port prints as its number, e.g.
        // "port:80>8080".
        const auto value = [field](const DeviceRecord& r) {
            switch (field) {
            case WatchedField::Name:
                return std::string(FieldText(r.szName));
            case WatchedField::Ip:
                return std::string(FieldText(r.szIP));
            case WatchedField::Port:
                return std::to_string(r.nHttpPort);
            case WatchedField::Version:
                return std::string(FieldText(r.szVersion));
            }
            // Reached only when field holds a value outside the listed cases. It keeps the
            // lambda's return type std::string on every path.
            return std::string();
        };
        // Fields are appended in the order the event lists them, so each expected string also
        // checks that order: name before ip in AddressAndNameChangeTogether, name, port, version
        // in the several-fields case.
        text += std::string(" ") + WatchedFieldName(field) + ":" + value(event.before) + ">" + value(event.camera);
    }
    return text;
}

// One parameterised case. name becomes the test suffix and the PrintTo output, steps is replayed
// by EventsOf, and events is the exact expected list in emission order.
struct WatchCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> events;
};

// gtest finds this overload by argument lookup, so a failing case is reported by its name rather
// than by a dump of its steps.
void PrintTo(const WatchCase& c, std::ostream* os)
{
    *os << c.name;
}

// Replies and refreshes go through the table as the command sends them, so the
// table's own ageing rule decides when an address is gone.
std::vector<std::string> EventsOf(const std::vector<Step>& steps)
{
    // A fresh table and watch for every case, so no state carries from one case into the next.
    MemoryCameraList rows;
    NoWindow window;
    CCameraTable table(rows, window);
    CameraWatch watch;
    std::vector<std::string> seen;
    for (const Step& step : steps) {
        std::vector<WatchEvent> events;
        if (step.reply) {
            // The table takes the reply before the watch sees it, the same order the command uses.
            table.AddOrUpdateDevice(*step.reply);
            events = watch.OnReply(*step.reply);
        } else {
            // RefreshTable runs first so OnRefresh receives the rows left after ageing. Reversing
            // the two would hand the watch rows that the refresh is about to drop, delaying each
            // leave by one refresh.
            table.RefreshTable();
            events = watch.OnRefresh(table.Devices());
        }
        // Events keep the order the watch returned them within a step and are concatenated step by
        // step.
        for (const WatchEvent& event : events)
            seen.push_back(Describe(event));
    }
    return seen;
}

class CameraWatchTest : public testing::TestWithParam<WatchCase> {};

TEST_P(CameraWatchTest, ReportsWhatChanged)
{
    // The whole ordered list is compared, so an extra, missing or reordered event fails the case.
    EXPECT_EQ(EventsOf(GetParam().steps), GetParam().events);
}

const DeviceRecord kOne = Cam(1);
const DeviceRecord kTwo = Cam(2);
const DeviceRecord kOneMoved = WithIp(Cam(1), "192.168.1.99");

// Test names come from WatchCase::name through the last argument, so each name must be unique and
// a valid identifier. In LeavesAtTheSecondRefreshWithoutAReply, camera 2 misses two refreshes in a
// row and leaves at the second, while camera 1 answers before each refresh and stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, CameraWatchTest,
    testing::Values(
        WatchCase{"AppearsAtItsFirstReplyOnly",
                  {Reply(kOne), Reply(kTwo), Reply(kOne), kRefresh, Reply(kOne), Reply(kTwo), kRefresh},
                  {"appeared 1 192.168.1.1", "appeared 2 192.168.1.2"}},
        WatchCase{"NameChangeAtTheReply",
                  {Reply(kOne), kRefresh, Reply(WithName(kOne, "Hall"))},
                  {"appeared 1 192.168.1.1", "changed 1 192.168.1.1 name:Cam 1>Hall"}},
        WatchCase{"PortChangeAlone",
                  {Reply(kOne), Reply(WithPort(kOne, 8080))},
                  {"appeared 1 192.168.1.1", "changed 1 192.168.1.1 port:80>8080"}},
        WatchCase{"VersionChangeAlone",
                  {Reply(kOne), Reply(WithVersion(kOne, "48.53.210.13"))},
                  {"appeared 1 192.168.1.1", "changed 1 192.168.1.1 version:48.53.210.12>48.53.210.13"}},
        WatchCase{"SeveralFieldsInOneEventInListingOrder",
                  {Reply(kOne), Reply(WithVersion(WithPort(WithName(kOne, "Hall"), 81), "1.2.3.4"))},
                  {"appeared 1 192.168.1.1",
                   "changed 1 192.168.1.1 name:Cam 1>Hall port:80>81 version:48.53.210.12>1.2.3.4"}},
        WatchCase{"UnwatchedFieldIsNoEvent",
                  {Reply(kOne), Reply(WithMask(kOne, "255.0.0.0"))},
                  {"appeared 1 192.168.1.1"}},
        // The old address stays in the table until its second refresh without
        // a reply; the move is one change then, never a leave and an appearance.
        WatchCase{"AddressChangeIsOneChangeWhenTheOldAddressAgesOut",
                  {Reply(kOne), kRefresh, Reply(kOneMoved), kRefresh, Reply(kOneMoved), kRefresh, Reply(kOneMoved)},
                  {"appeared 1 192.168.1.1", "changed 1 192.168.1.99 ip:192.168.1.1>192.168.1.99"}},
        WatchCase{"AddressAndNameChangeTogether",
                  {Reply(kOne), kRefresh, Reply(WithName(kOneMoved, "Gate")), kRefresh},
                  {"appeared 1 192.168.1.1", "changed 1 192.168.1.99 name:Cam 1>Gate ip:192.168.1.1>192.168.1.99"}},
        WatchCase{"ChangesAtTheNewAddressAfterAMove",
                  {Reply(kOne), kRefresh, Reply(kOneMoved), kRefresh, Reply(WithName(kOneMoved, "Gate"))},
                  {"appeared 1 192.168.1.1", "changed 1 192.168.1.99 ip:192.168.1.1>192.168.1.99",
                   "changed 1 192.168.1.99 name:Cam 1>Gate"}},
        WatchCase{"MovedAndBackBeforeTheOldAddressAgedOut",
                  {Reply(kOne), Reply(kOneMoved), kRefresh, Reply(kOne), kRefresh, Reply(kOne), kRefresh},
                  {"appeared 1 192.168.1.1"}},
        WatchCase{"LeavesAtTheSecondRefreshWithoutAReply",
                  {Reply(kOne), Reply(kTwo), kRefresh, Reply(kOne), kRefresh, Reply(kOne), kRefresh},
                  {"appeared 1 192.168.1.1", "appeared 2 192.168.1.2", "left 2 192.168.1.2"}},
        WatchCase{"AnsweringBetweenRefreshesKeepsItThere",
                  {Reply(kOne), kRefresh, Reply(kOne), kRefresh, Reply(kOne), kRefresh, Reply(kOne), kRefresh},
                  {"appeared 1 192.168.1.1"}},
        WatchCase{"LeavesAsLastReportedAndComesBack",
                  {Reply(kOne), Reply(WithName(kOne, "Hall")), kRefresh, kRefresh, Reply(kOne)},
                  {"appeared 1 192.168.1.1", "changed 1 192.168.1.1 name:Cam 1>Hall", "left 1 192.168.1.1",
                   "appeared 1 192.168.1.1"}},
        WatchCase{"EveryCameraLeavesInOneRefresh",
                  {Reply(kOne), Reply(kTwo), kRefresh, kRefresh},
                  {"appeared 1 192.168.1.1", "appeared 2 192.168.1.2", "left 1 192.168.1.1", "left 2 192.168.1.2"}},
        // Two devices answering with one MAC: reported once, never back and
        // forth between their addresses with each search.
        WatchCase{"TwoAddressesOfOneMacDoNotFlap",
                  {Reply(kOne), Reply(kOneMoved), kRefresh, Reply(kOneMoved), Reply(kOne), kRefresh, Reply(kOne),
                   Reply(kOneMoved), kRefresh},
                  {"appeared 1 192.168.1.1"}},
        WatchCase{"TwoAddressesOfOneMacTheReportedOneGoesSilent",
                  {Reply(kOne), Reply(kOneMoved), kRefresh, Reply(kOneMoved), kRefresh, Reply(kOneMoved), kRefresh,
                   Reply(kOneMoved), kRefresh},
                  {"appeared 1 192.168.1.1", "changed 1 192.168.1.99 ip:192.168.1.1>192.168.1.99"}},
        // A name without a terminator is read to the end of its field only.
        WatchCase{"UnterminatedNameComparesItsFieldOnly",
                  {Reply(WithName(kOne, std::string(79, 'N').c_str())), Reply([] {
                       // Copies kOne and fills all of szName with 'N', leaving no terminator. The
                       // expected new name is the full field, 80 'N's, against the 79 written
                       // through WithName, which left room for one terminator.
                       DeviceRecord r = kOne;
                       std::memset(r.szName, 'N', sizeof r.szName);
                       return r;
                   }())},
                  {"appeared 1 192.168.1.1",
                   "changed 1 192.168.1.1 name:" + std::string(79, 'N') + ">" + std::string(80, 'N')}}),
    [](const testing::TestParamInfo<WatchCase>& info) { return std::string(info.param.name); });

// A camera's texts may hold any bytes: a line stays one line with its columns,
// a JSON object stays valid with every value as sent (invalid UTF-8 replaced).
TEST(WatchOutput, HostileTextsKeepLinesAndJsonIntact)
{
    // before and now differ only in name and version, so ChangedFields yields exactly two fields.
    // The ASSERT stops the test before the tab count below depends on that number.
    DeviceRecord before = Cam(1);
    // The name holds a tab, a newline, an escape byte, double quotes, a backslash and the invalid
    // UTF-8 byte 0xFF. Each of these could split the line, add a column or break the JSON.
    DeviceRecord now = WithName(Cam(1), "tab\there\nnew line \x1b[2J \"quoted\" back\\ bad\xff end");
    PutFieldText(now.szVersion, "1.2\r\n3");
    const WatchEvent event{WatchEventKind::Changed, now, before, ChangedFields(before, now)};
    ASSERT_EQ(event.fields.size(), 2u);

    std::ostringstream line;
    PrintWatchEventLine(line, event, "T");
    const std::string text = line.str();
    ASSERT_EQ(text.back(), '\n');
    // Exactly one newline, at the very end, so the embedded newline and the version's carriage
    // return and newline must have been replaced.
    EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
    // Ten tabs: the eight that separate the base columns, as in AppearedAndLeftCarryTheCameraOnly,
    // plus one before each of the two changed fields. A tab surviving from the name would make
    // eleven.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\t'), 2 + 6 + 2) << text;
    // In the line form, control bytes become '?' and 0xFF becomes the replacement character EF BF
    // BD. Quotes and backslashes pass through unescaped.
    EXPECT_NE(text.find("\tname Cam 1 -> tab?here?new line ?[2J \"quoted\" back\\ bad\xEF\xBF\xBD end\t"),
              std::string::npos)
        << text;
    // The version's carriage return and newline each become '?', and its change is the last
    // column, ending the line.
    EXPECT_NE(text.find("\tversion 48.53.210.12 -> 1.2??3\n"), std::string::npos) << text;

    std::ostringstream json;
    PrintWatchEventJson(json, event, "2026-12-12T18:41:23.086+00:00");
    const std::string object = json.str();
    // The JSON object is also written on a single line, ended by its only newline.
    EXPECT_EQ(object.find('\n'), object.size() - 1) << object;
    Json::Value parsed;
    std::string errors;
    std::istringstream in(object);
    // Parsing proves the escaping is valid JSON. Unlike the line form, the decoded name keeps the
    // tab, newline, escape byte, quotes and backslash as sent; only 0xFF is replaced.
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &parsed, &errors)) << errors << object;
    EXPECT_EQ(parsed["event"].asString(), "changed");
    EXPECT_EQ(parsed["time"].asString(), "2026-12-12T18:41:23.086+00:00");
    EXPECT_EQ(parsed["name"].asString(), "tab\there\nnew line \x1b[2J \"quoted\" back\\ bad\xEF\xBF\xBD end");
    EXPECT_EQ(parsed["version"].asString(), "1.2\r\n3");
    // The MAC appears as six colon-separated two-digit hex bytes, matching byMac from Cam(1).
    EXPECT_EQ(parsed["mac"].asString(), "02:00:00:00:00:01");
    EXPECT_EQ(parsed["port"].asInt(), 80);
    // "changed" names the fields in the order of event.fields. "old" carries before values for
    // those fields, here name and version.
    ASSERT_EQ(parsed["changed"].size(), 2u);
    EXPECT_EQ(parsed["changed"][0].asString(), "name");
    EXPECT_EQ(parsed["changed"][1].asString(), "version");
    EXPECT_EQ(parsed["old"]["name"].asString(), "Cam 1");
    EXPECT_EQ(parsed["old"]["version"].asString(), "48.53.210.12");
}

// The other events carry the camera's fields as discover --json names them,
// and no change members.
TEST(WatchOutput, AppearedAndLeftCarryTheCameraOnly)
{
    // Both kinds are built with a cleared before record and an empty field list, as a non-change
    // event carries.
    for (const WatchEventKind kind : {WatchEventKind::Appeared, WatchEventKind::Left}) {
        const WatchEvent event{kind, Cam(2), ClearedRecord(), {}};
        std::ostringstream json;
        PrintWatchEventJson(json, event, "T");
        Json::Value parsed;
        std::string errors;
        std::istringstream in(json.str());
        ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &parsed, &errors)) << errors << json.str();
        EXPECT_EQ(parsed["event"].asString(), WatchEventName(kind));
        // Every listed key must be present even when the record leaves it cleared, such as gateway
        // and dns1, which Cam never sets.
        for (const char* key : {"protocol", "mode", "name", "ip", "port", "mac", "mask", "gateway", "dns1", "dns2",
                                "uid",
                                "version", "dhcp", "ddns_password"})
            EXPECT_TRUE(parsed.isMember(key)) << key;
        // The change members appear only for changed events.
        EXPECT_FALSE(parsed.isMember("changed"));
        EXPECT_FALSE(parsed.isMember("old"));

        std::ostringstream line;
        PrintWatchEventLine(line, event, "T");
        // The stamp followed by eight columns taken from the record alone, with no trailing change
        // column.
        EXPECT_EQ(line.str(), std::string("T\t") + WatchEventName(kind) +
                                  "\tC\tCam 2\t192.168.1.2\t80\t02:00:00:00:00:02\t48.53.210.12\tfixed\n");
    }
}

// A conflict is reported once when it starts and once when it clears; a row
// that only waits to age out (a camera that moved) takes part in none.
TEST(ConflictWatchTest, ReportsEachConflictOnceAsItStartsAndClears)
{
    // The watch is given 192.168.1.5. onComputer answers from that address, and the test expects
    // it as a "computer" conflict with an empty MAC.
    ConflictWatch watch({"192.168.1.5"});
    const DeviceRecord a = Cam(1);
    const DeviceRecord twin = WithIp(Cam(1), "192.168.1.9");  // another device with camera 1's MAC
    const DeviceRecord onComputer = WithIp(Cam(3), "192.168.1.5");
    // Replays one search cycle: the answered replies go to OnReply, then table is passed to
    // OnRefresh as the table's rows. Each event is rendered as "KIND IP CONFLICT-KIND MAC IP".
    const auto refresh = [&](const std::vector<DeviceRecord>& answered, const std::vector<DeviceRecord>& table) {
        for (const DeviceRecord& r : answered)
            watch.OnReply(r);
        std::vector<std::string> got;
        for (const WatchEvent& e : watch.OnRefresh(table))
            got.push_back(std::string(WatchEventName(e.kind)) + " " + std::string(FieldText(e.camera.szIP)) + " " +
                          std::string(ConflictKindName(e.conflict.kind)) + " " + e.conflict.mac + " " +
                          e.conflict.ip);
        // Starts come in table order, ends in no particular one.
        std::sort(got.begin(), got.end());
        return got;
    };
    using V = std::vector<std::string>;
    // One camera at one address, with the computer's address unused: no event.
    EXPECT_EQ(refresh({a}, {a}), V{});
    // Three starts. a and twin each report the other's address under the shared MAC, and
    // onComputer reports a computer conflict whose empty MAC leaves a double space.
    EXPECT_EQ(refresh({a, twin, onComputer}, {a, twin, onComputer}),
              (V{"conflict 192.168.1.1 mac 02:00:00:00:00:01 192.168.1.9",
                 "conflict 192.168.1.5 computer  192.168.1.5",
                 "conflict 192.168.1.9 mac 02:00:00:00:00:01 192.168.1.1"}));
    // The same replies again bring nothing new, since each conflict is reported once. On the next
    // cycle, twin keeps its row without answering and onComputer is gone, so all three clear
    // together.
    EXPECT_EQ(refresh({a, twin, onComputer}, {a, twin, onComputer}), V{});
    // The twin went quiet: its row stays until it ages out, but is no conflict.
    EXPECT_EQ(refresh({a}, {a, twin}), (V{"conflict-cleared 192.168.1.1 mac 02:00:00:00:00:01 192.168.1.9",
                                          "conflict-cleared 192.168.1.5 computer  192.168.1.5",
                                          "conflict-cleared 192.168.1.9 mac 02:00:00:00:00:01 192.168.1.1"}));
}

TEST(WatchOutput, ConflictEventsNameTheOtherParty)
{
    // A conflict event with an Ip kind naming another MAC at the camera's own address. before is
    // cleared and there are no changed fields.
    const WatchEvent event{WatchEventKind::Conflict, Cam(2), ClearedRecord(), {},
                           {ConflictKind::Ip, "02:00:00:00:00:07", "192.168.1.2"}};
    std::ostringstream line;
    PrintWatchEventLine(line, event, "T");
    // The conflict line is the base line plus one final column that names the other party.
    EXPECT_EQ(line.str(), "T\tconflict\tC\tCam 2\t192.168.1.2\t80\t02:00:00:00:00:02\t48.53.210.12\tfixed\t"
                          "ip 192.168.1.2 also answered by 02:00:00:00:00:07\n");
    std::ostringstream json;
    PrintWatchEventJson(json, event, "T");
    Json::Value parsed;
    std::istringstream in(json.str());
    // A null error pointer; on failure the stream's text is printed instead.
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &parsed, nullptr)) << json.str();
    EXPECT_EQ(parsed["event"].asString(), "conflict");
    EXPECT_EQ(parsed["mac"].asString(), "02:00:00:00:00:02");
    EXPECT_EQ(parsed["conflict"]["kind"].asString(), "ip");
    EXPECT_EQ(parsed["conflict"]["mac"].asString(), "02:00:00:00:00:07");
    EXPECT_EQ(parsed["conflict"]["ip"].asString(), "192.168.1.2");
}

// The port stays a number in "old" as it is in the camera's members.
TEST(WatchOutput, OldPortIsANumber)
{
    const DeviceRecord before = Cam(3);
    const DeviceRecord now = WithPort(WithIp(Cam(3), "10.0.0.3"), 8080);
    // Only ip and port differ, so "changed" lists ip before port, the same order Describe uses.
    const WatchEvent event{WatchEventKind::Changed, now, before, ChangedFields(before, now)};
    std::ostringstream json;
    PrintWatchEventJson(json, event, "T");
    Json::Value parsed;
    std::string errors;
    std::istringstream in(json.str());
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &parsed, &errors)) << errors << json.str();
    EXPECT_EQ(parsed["changed"][0].asString(), "ip");
    EXPECT_EQ(parsed["changed"][1].asString(), "port");
    EXPECT_EQ(parsed["old"]["ip"].asString(), "192.168.1.3");
    // Checks the JSON type, not just the value: the old port must be an integer like the current
    // "port".
    ASSERT_TRUE(parsed["old"]["port"].isInt()) << json.str();
    EXPECT_EQ(parsed["old"]["port"].asInt(), 80);
    EXPECT_EQ(parsed["port"].asInt(), 8080);
}

// tz is a POSIX TZ string, millisSinceEpoch the instant, and expected the exact stamp text.
struct StampCase {
    const char* tz;
    long long millisSinceEpoch;
    const char* expected;
};

class LocalTimeStampTest : public testing::TestWithParam<StampCase> {};

// 1797100883 s is 2026-12-12 18:41:23 UTC. POSIX TZ offsets count west.
TEST_P(LocalTimeStampTest, IsoLocalTimeWithMillisecondsAndOffset)
{
    // Saves TZ so it can be restored with tzset afterwards. The checks use EXPECT, which does not
    // leave the body, so the restore below runs even when the stamp differs.
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    setenv("TZ", GetParam().tz, 1);
    tzset();
    // The milliseconds below a whole second become the fraction: 1797100883086 gives ".086", and
    // 1797100883000 gives ".000".
    const auto when = std::chrono::system_clock::time_point(std::chrono::milliseconds(GetParam().millisSinceEpoch));
    EXPECT_EQ(LocalTimeStamp(when), GetParam().expected);
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// IST-5:30 lies 5h30 east, so 18:41:23 UTC becomes 00:11:23 of the next day, +05:30, and .999 must
// not round up into the next second. NST3:30 gives 15:11:23, -03:30, and EST5 gives 13:41:23,
// -05:00.
INSTANTIATE_TEST_SUITE_P(Zones, LocalTimeStampTest,
                         testing::Values(StampCase{"UTC0", 1797100883086LL, "2026-12-12T18:41:23.086+00:00"},
                                         StampCase{"UTC0", 1797100883000LL, "2026-12-12T18:41:23.000+00:00"},
                                         StampCase{"IST-5:30", 1797100883999LL, "2026-12-13T00:11:23.999+05:30"},
                                         StampCase{"NST3:30", 1797100883086LL, "2026-12-12T15:11:23.086-03:30"},
                                         StampCase{"EST5", 1797100883086LL, "2026-12-12T13:41:23.086-05:00"}));

}  // namespace
