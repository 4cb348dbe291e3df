// SPDX-License-Identifier: GPL-3.0-or-later
// ONVIF cameras probed from several adapters: found with the first adapter
// that knows them, gone with the last.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "onvif_across_adapters.h"

namespace {

using onvif::WsdEvent;

// Every camera built here has the same endpoint, so all steps of a case speak of one camera and
// only its ip (the adapter's view of it) differs; the port is always 80.
onvif::OnvifCamera Camera(const std::string& ip)
{
    onvif::OnvifCamera camera;
    camera.endpoint = "urn:uuid:1";
    camera.ip = ip;
    camera.port = 80;
    return camera;
}

// One input to the merger together with the one change, or none, it is expected to pass on.
struct Step {
    WsdEvent event;           // what the adapter's search said; Left with an empty ip: the adapter went away
    std::string adapter;
    std::string ip;           // of the camera as that adapter sees it
    std::string passedOn;     // "" nothing, else "found 10.0.0.5", "changed ...", "left ..."
};

struct Case {
    const char* name;
    std::vector<Step> steps;
};

// Any event other than Found or Changed is printed as "left", followed by the ip of the view that
// was passed on.
std::string Text(const OnvifChange& change)
{
    const char* kind = change.first == WsdEvent::Found ? "found" : change.first == WsdEvent::Changed ? "changed" : "left";
    return std::string(kind) + " " + change.second.ip;
}

class OnvifAcrossAdaptersTest : public testing::TestWithParam<Case> {};

// A Left step with an empty ip calls Gone, which may pass on several changes for the adapter's
// cameras; any other step calls On, which passes on at most one; the collected texts must equal
// the step's single expected text or be empty.
TEST_P(OnvifAcrossAdaptersTest, PassesOnOneViewOfTheCamera)
{
    OnvifAcrossAdapters merged;
    for (size_t i = 0; i < GetParam().steps.size(); ++i) {
        const Step& step = GetParam().steps[i];
        std::vector<std::string> passed;
        if (step.event == WsdEvent::Left && step.ip.empty()) {
            for (const OnvifChange& change : merged.Gone(step.adapter))
                passed.push_back(Text(change));
        } else if (auto change = merged.On(step.event, Camera(step.ip), step.adapter)) {
            passed.push_back(Text(*change));
        }
        // The step index in the message tells which step of the case failed.
        EXPECT_EQ(passed, step.passedOn.empty() ? std::vector<std::string>{} : std::vector<std::string>{step.passedOn})
            << "step " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, OnvifAcrossAdaptersTest,
    testing::Values(
        Case{"SecondAdapterHearingItIsSilent",
             {{WsdEvent::Found, "A", "10.0.0.5", "found 10.0.0.5"}, {WsdEvent::Found, "B", "10.0.0.5", ""}}},
        Case{"AgingOutOnOneAdapterIsNotLeaving",
             {{WsdEvent::Found, "A", "10.0.0.5", "found 10.0.0.5"},
              {WsdEvent::Found, "B", "10.0.0.5", ""},
              {WsdEvent::Left, "B", "10.0.0.5", ""},
              {WsdEvent::Left, "A", "10.0.0.5", "left 10.0.0.5"}}},
        Case{"OwnerGoingHandsOverToTheOther",
             {{WsdEvent::Found, "A", "10.0.0.5", "found 10.0.0.5"},
              {WsdEvent::Found, "B", "192.168.1.5", ""},
              {WsdEvent::Left, "A", "", "changed 192.168.1.5"},
              {WsdEvent::Changed, "B", "192.168.1.6", "changed 192.168.1.6"},
              {WsdEvent::Left, "B", "", "left 192.168.1.6"}}},
        Case{"ChangesOnlyFromTheOwner",
             {{WsdEvent::Found, "A", "10.0.0.5", "found 10.0.0.5"},
              {WsdEvent::Found, "B", "10.0.0.5", ""},
              {WsdEvent::Changed, "B", "10.0.0.9", ""},
              {WsdEvent::Changed, "A", "10.0.0.7", "changed 10.0.0.7"}}},
        Case{"UnknownLeavingIsIgnored", {{WsdEvent::Left, "A", "10.0.0.5", ""}, {WsdEvent::Left, "A", "", ""}}}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
