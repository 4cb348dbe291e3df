// SPDX-License-Identifier: GPL-3.0-or-later
// The watch's ONVIF events without a network: what waits for the native
// list, what a camera answering both searches hides, and the printed shapes.
#include <gtest/gtest.h>
#include <json/json.h>

#include <sstream>
#include <string>
#include <vector>

#include "onvif_watch.h"
#include "watch_output.h"

namespace {

using onvif::WsdEvent;

onvif::OnvifCamera Onvif(int n, const std::string& ip)
{
    onvif::OnvifCamera camera;
    camera.endpoint = "urn:uuid:" + std::to_string(n);
    camera.name = "Onvif " + std::to_string(n);
    camera.ip = ip;
    camera.port = 80;
    camera.xaddrs = {"http://" + ip + "/onvif/device_service"};
    camera.xaddr = camera.xaddrs.front();
    return camera;
}

// A cleared native record with only its IP filled in. In AnsweringBothIsTheNativeCamera, an ONVIF
// camera at that same IP is expected to produce no events at all.
DeviceRecord Native(const std::string& ip)
{
    DeviceRecord record = ClearedRecord();
    PutFieldText(record.szIP, ip);
    return record;
}

// One step of a watch: an ONVIF event, or a refresh of the native list.
struct Step {
    // When true, the step calls OnRefresh, and event and camera are not read.
    bool refresh;
    WsdEvent event;
    onvif::OnvifCamera camera;
};

struct WatchCase {
    const char* name;
    std::vector<DeviceRecord> natives;
    std::vector<Step> steps;
    std::vector<std::string> expected;  // "appeared urn:uuid:1", "changed urn:uuid:1 name,port", ...
};

void PrintTo(const WatchCase& c, std::ostream* os)
{
    *os << c.name;
}

// Builds the kind's name, a space and the endpoint, then the field names joined by commas after
// one more space. For example, Changed with Name and Port gives "changed urn:uuid:1 name,port".
// With no fields, nothing follows the endpoint.
std::string Describe(const OnvifWatchEvent& event)
{
    std::string text = std::string(WatchEventName(event.kind)) + " " + event.camera.endpoint;
    const char* separator = " ";
    for (const WatchedField field : event.fields) {
        text += separator + std::string(WatchedFieldName(field));
        separator = ",";
    }
    return text;
}

class OnvifWatchTest : public testing::TestWithParam<WatchCase> {};

TEST_P(OnvifWatchTest, ReportsWhatHappened)
{
    // A fresh watch for each case, so no state carries between cases. Every call gets the case's
    // native list unchanged.
    OnvifWatch watch;
    std::vector<std::string> got;
    for (const Step& step : GetParam().steps) {
        if (step.refresh) {
            // A refresh can report several events at once, for example a Found held back until the
            // first refresh. They are recorded in the order returned.
            for (const OnvifWatchEvent& event : watch.OnRefresh(GetParam().natives))
                got.push_back(Describe(event));
        } else if (auto event = watch.OnEvent(step.event, step.camera, GetParam().natives)) {
            got.push_back(Describe(*event));
        }
    }
    EXPECT_EQ(got, GetParam().expected);
}

// Changes only name and port. Compared with Onvif(n, ip), the changed fields are therefore name
// and port.
onvif::OnvifCamera Renamed(onvif::OnvifCamera camera)
{
    camera.name = "Gate";
    camera.port = 8080;
    return camera;
}

// The Found event and the empty camera are filler, since refresh steps ignore them.
const Step kRefresh{true, WsdEvent::Found, {}};

INSTANTIATE_TEST_SUITE_P(
    Cases, OnvifWatchTest,
    testing::Values(
        WatchCase{"FoundWaitsForTheFirstRefresh",
                  {},
                  {{false, WsdEvent::Found, Onvif(1, "10.0.0.1")}, kRefresh, kRefresh},
                  {"appeared urn:uuid:1"}},
        WatchCase{"LeftBeforeTheFirstRefreshIsNeverReported",
                  {},
                  {{false, WsdEvent::Found, Onvif(1, "10.0.0.1")}, {false, WsdEvent::Left, Onvif(1, "10.0.0.1")},
                   kRefresh},
                  {}},
        WatchCase{"AnsweringBothIsTheNativeCamera",
                  {Native("10.0.0.1")},
                  {{false, WsdEvent::Found, Onvif(1, "10.0.0.1")}, kRefresh,
                   {false, WsdEvent::Changed, Renamed(Onvif(1, "10.0.0.1"))},
                   {false, WsdEvent::Left, Onvif(1, "10.0.0.1")}},
                  {}},
        WatchCase{"ChangeAndLeaveAfterTheRefresh",
                  {Native("10.0.0.9")},
                  {kRefresh, {false, WsdEvent::Found, Onvif(2, "10.0.0.2")},
                   {false, WsdEvent::Changed, Onvif(2, "10.0.0.2")},
                   {false, WsdEvent::Changed, Renamed(Onvif(2, "10.0.0.2"))},
                   {false, WsdEvent::Changed, Onvif(2, "10.0.0.3")},
                   {false, WsdEvent::Left, Onvif(2, "10.0.0.3")}},
                  {"appeared urn:uuid:2", "changed urn:uuid:2 name,port", "changed urn:uuid:2 name,ip,port",
                   "left urn:uuid:2"}},
        WatchCase{"LeftOfAnUnknownCameraIsSilent",
                  {},
                  {kRefresh, {false, WsdEvent::Left, Onvif(3, "10.0.0.3")}},
                  {}}),
    [](const testing::TestParamInfo<WatchCase>& info) { return info.param.name; });

TEST(OnvifWatchOutput, ChangeKeepsTheNativeEventShape)
{
    // Built from the kind, the current camera, the previous camera and the changed fields. The
    // line shows the current name Gate and port 8080.
    const OnvifWatchEvent event{WatchEventKind::Changed, Renamed(Onvif(1, "10.0.0.1")), Onvif(1, "10.0.0.1"),
                                {WatchedField::Name, WatchedField::Port}};
    std::ostringstream line;
    PrintOnvifWatchEventLine(line, event, "T");
    // Columns are tab separated, with "-" in the columns that have no ONVIF value. Each changed
    // field is printed as "old -> new".
    EXPECT_EQ(line.str(), "T\tchanged\tONVIF\tGate\t10.0.0.1\t8080\t-\t-\t-\tname Onvif 1 -> Gate\tport 80 -> 8080\n");

    std::ostringstream json;
    PrintOnvifWatchEventJson(json, event, "T");
    Json::Value parsed;
    std::string errors;
    std::istringstream in(json.str());
    // On failure, this shows both the parser's errors and the raw text.
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &parsed, &errors)) << errors << json.str();
    EXPECT_EQ(parsed["event"].asString(), "changed");
    EXPECT_EQ(parsed["protocol"].asString(), "onvif");
    EXPECT_EQ(parsed["endpoint"].asString(), "urn:uuid:1");
    EXPECT_EQ(parsed["xaddrs"][0].asString(), "http://10.0.0.1/onvif/device_service");
    EXPECT_EQ(parsed["old"]["port"].asInt(), 80);
    EXPECT_EQ(parsed["old"]["name"].asString(), "Onvif 1");
    // "changed" holds one entry per changed field, two here.
    EXPECT_EQ(parsed["changed"].size(), 2u);
}

}  // namespace
