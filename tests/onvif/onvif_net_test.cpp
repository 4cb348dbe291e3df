// SPDX-License-Identifier: GPL-3.0-or-later
// WS-Discovery and the device client against simulated ONVIF cameras on
// loopback inside the private network: finding them, Hello and Bye, the
// account checked by UsernameToken on a camera clock hours off and by HTTP
// Digest, faults, and an address change confirmed after the reboot.
#include <arpa/inet.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "onvif/device_client.h"
#include "onvif/ws_discovery.h"
#include "onvif_responder.h"

namespace {

using namespace std::chrono_literals;

// Converts a dotted IPv4 literal to in_addr; only literal addresses written in the tests are
// passed.
in_addr Address(const char* text)
{
    in_addr a{};
    inet_pton(AF_INET, text, &a);
    return a;
}

// Collects what discovery reports, for waiting on.
class Events {
public:
    // The listener captures this. Each test declares its Events before the WsDiscovery holding the
    // listener, so the discovery is destroyed first.
    onvif::WsDiscovery::Listener Listener()
    {
        return [this](onvif::WsdEvent event, const onvif::OnvifCamera& camera) {
            // Discovery calls this from its own thread, so the list is changed under the lock and
            // waiters are woken.
            std::lock_guard lock(m_lock);
            m_events.emplace_back(event, camera);
            m_changed.notify_all();
        };
    }
    template <typename Predicate>
    bool WaitFor(Predicate done, std::chrono::milliseconds timeout = 5s)
    {
        std::unique_lock lock(m_lock);
        // The predicate is checked at once and after each event, under the lock; false means the
        // timeout passed first.
        return m_changed.wait_for(lock, timeout, [&] { return done(m_events); });
    }
    using List = std::vector<std::pair<onvif::WsdEvent, onvif::OnvifCamera>>;

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    List m_events;
};

size_t Count(const Events::List& events, onvif::WsdEvent kind)
{
    // Adds one per matching event, the comparison converting to 0 or 1.
    size_t n = 0;
    for (const auto& [event, camera] : events)
        n += event == kind;
    return n;
}

// Cameras come back 300 ms after a reboot, so the reboot test stays short.
camsim::OnvifResponderOptions FastReboot()
{
    camsim::OnvifResponderOptions options;
    options.rebootTime = 300ms;
    return options;
}

onvif::WsDiscovery::Options Loopback()
{
    onvif::WsDiscovery::Options options;
    options.adapter = Address("127.0.0.1");
    options.mask = Address("255.0.0.0");
    return options;
}

TEST(OnvifNetwork, DiscoveryFindsEveryCameraAndBye)
{
    std::vector<camsim::OnvifSimCamera> cameras = camsim::MakeOnvifCameras(3);
    // Named before the responder is built from the list, so discovery has to carry this name
    // through from the camera's answer.
    cameras[1].name = "Gate North";
    camsim::OnvifResponder responder(cameras, FastReboot());
    std::string why;
    ASSERT_TRUE(responder.Start(&why)) << why;

    Events events;
    onvif::WsDiscovery discovery;
    ASSERT_TRUE(discovery.Start(Loopback(), events.Listener())) << discovery.Error();
    ASSERT_TRUE(events.WaitFor([](const Events::List& e) { return Count(e, onvif::WsdEvent::Found) == 3; }));
    std::vector<onvif::OnvifCamera> found = discovery.Cameras();
    ASSERT_EQ(found.size(), 3u);
    for (const onvif::OnvifCamera& camera : found) {
        // Only the renamed camera's fields are compared.
        if (camera.endpoint != cameras[1].endpoint)
            continue;
        EXPECT_EQ(camera.name, "Gate North");
        EXPECT_EQ(camera.ip, cameras[1].ip);
        EXPECT_EQ(camera.port, cameras[1].port);
        EXPECT_EQ(camera.xaddr, cameras[1].XAddr());
    }
    // More probes on demand change nothing.
    discovery.ProbeNow();
    // Time for answers to the extra probe; cameras already known must not be listed twice.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(discovery.Cameras().size(), 3u);

    responder.Stop();  // Bye from each camera
    // Each Bye gives one Left event, and the camera leaves the list.
    EXPECT_TRUE(events.WaitFor([](const Events::List& e) { return Count(e, onvif::WsdEvent::Left) == 3; }));
    EXPECT_TRUE(discovery.Cameras().empty());
}

TEST(OnvifNetwork, CameraThatStopsAnsweringLeavesAfterTwoProbes)
{
    camsim::OnvifResponder responder(camsim::MakeOnvifCameras(1), FastReboot());
    std::string why;
    ASSERT_TRUE(responder.Start(&why)) << why;
    Events events;
    onvif::WsDiscovery discovery;
    onvif::WsDiscovery::Options options = Loopback();
    // Short probes, so two missed ones fit well inside the three seconds waited below.
    options.probeInterval = 300ms;
    ASSERT_TRUE(discovery.Start(options, events.Listener())) << discovery.Error();
    ASSERT_TRUE(events.WaitFor([](const Events::List& e) { return Count(e, onvif::WsdEvent::Found) == 1; }));
    // A few answered probes keep it.
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(discovery.Cameras().size(), 1u);

    // The camera stays up but ignores probes, so only missed probes can remove it.
    responder.SetSilent(true);
    const auto silent = std::chrono::steady_clock::now();
    ASSERT_TRUE(events.WaitFor([](const Events::List& e) { return Count(e, onvif::WsdEvent::Left) == 1; }, 3s));
    // Not at the first probe it missed: two must go unanswered, a probe
    // interval apart at least.
    EXPECT_GE(std::chrono::steady_clock::now() - silent, options.probeInterval);
    EXPECT_TRUE(discovery.Cameras().empty());
}

// clockOffset is the camera clock's lead in seconds, negative when behind. digestOnly makes the
// camera accept only HTTP Digest. error is the result expected from the first call.
struct AccountCase {
    const char* name;
    bool digestOnly;
    long long clockOffset;
    const char* password;
    onvif::OnvifError error;
};

void PrintTo(const AccountCase& c, std::ostream* os)
{
    *os << c.name;
}

class OnvifAccountTest : public testing::TestWithParam<AccountCase> {};

TEST_P(OnvifAccountTest, ReadsWithTheRightAccountOnly)
{
    const AccountCase& c = GetParam();
    std::vector<camsim::OnvifSimCamera> cameras = camsim::MakeOnvifCameras(1);
    cameras[0].digestOnly = c.digestOnly;
    cameras[0].clockOffset = c.clockOffset;
    // The camera's password; the cases differ only in the one the client sends.
    cameras[0].password = "secret";
    camsim::OnvifResponder responder(cameras, FastReboot());
    std::string why;
    ASSERT_TRUE(responder.Start(&why)) << why;

    onvif::DeviceClient client(cameras[0].XAddr(), "admin", c.password, 3000);
    onvif::DeviceInformation info;
    const onvif::OnvifResult result = client.GetDeviceInformation(&info);
    ASSERT_EQ(result.error, c.error) << result.message;
    if (!result.Ok()) {
        // On refusal, the message must say refused, and nothing more is read.
        EXPECT_NE(result.message.find("refused"), std::string::npos) << result.message;
        return;
    }
    // The client measures the camera's clock offset, which must be within two seconds of the one
    // set.
    EXPECT_NEAR(client.ClockOffset(), c.clockOffset, 2);
    EXPECT_EQ(info.manufacturer, cameras[0].manufacturer);
    EXPECT_EQ(info.serial, cameras[0].serial);
    onvif::NetworkSettings settings;
    ASSERT_TRUE(client.GetNetworkSettings(&settings).Ok());
    ASSERT_EQ(settings.interfaces.size(), 1u);
    EXPECT_EQ(settings.interfaces[0].ip, cameras[0].ip);
    // The simulated camera reports a /24 manual address, the gateway and DNS it was made with, and
    // its own port as the HTTP port.
    EXPECT_EQ(settings.interfaces[0].prefix, 24);
    EXPECT_EQ(settings.interfaces[0].mac, cameras[0].mac);
    EXPECT_FALSE(settings.interfaces[0].dhcp);
    EXPECT_EQ(settings.gateways, std::vector<std::string>{cameras[0].gateway});
    EXPECT_EQ(settings.dns, cameras[0].dns);
    EXPECT_EQ(settings.httpPort, cameras[0].port);
}

// Each name is letters and digits only, so it serves directly as the test name.
INSTANTIATE_TEST_SUITE_P(
    Accounts, OnvifAccountTest,
    testing::Values(AccountCase{"Token", false, 0, "secret", onvif::OnvifError::None},
                    AccountCase{"TokenWrongPassword", false, 0, "guess", onvif::OnvifError::AccountRefused},
                    // Hours off: only a token stamped on the camera's clock passes.
                    AccountCase{"ClockHoursAhead", false, 5 * 3600, "secret", onvif::OnvifError::None},
                    AccountCase{"ClockHoursBehind", false, -7 * 3600, "secret", onvif::OnvifError::None},
                    AccountCase{"DigestOnly", true, 0, "secret", onvif::OnvifError::None},
                    AccountCase{"DigestOnlyWrongPassword", true, 0, "guess", onvif::OnvifError::AccountRefused}),
    [](const testing::TestParamInfo<AccountCase>& info) { return info.param.name; });

TEST(OnvifNetwork, UnreachableAndInvalidValue)
{
    onvif::DeviceClient nobody("http://127.0.0.9:8000/onvif/device_service", "admin", "admin", 1000);
    onvif::DeviceInformation info;
    EXPECT_EQ(nobody.GetDeviceInformation(&info).error, onvif::OnvifError::Unreachable);
    onvif::DeviceClient named("http://camera.invalid/onvif/device_service", "admin", "admin", 1000);
    EXPECT_EQ(named.GetDeviceInformation(&info).error, onvif::OnvifError::BadAddress);

    std::vector<camsim::OnvifSimCamera> cameras = camsim::MakeOnvifCameras(1);
    camsim::OnvifResponder responder(cameras, FastReboot());
    std::string why;
    ASSERT_TRUE(responder.Start(&why)) << why;
    onvif::DeviceClient client(cameras[0].XAddr(), "admin", "admin", 3000);
    // 999 is not a valid octet, and the result is InvalidValue; the valid values that follow are
    // accepted and read back.
    const onvif::OnvifResult result = client.SetNetworkDefaultGateway("999.1.1.1");
    EXPECT_EQ(result.error, onvif::OnvifError::InvalidValue) << result.message;
    EXPECT_TRUE(client.SetNetworkDefaultGateway("127.0.0.2").Ok());
    EXPECT_TRUE(client.SetDns({"127.0.0.3", "127.0.0.4"}).Ok());
    onvif::NetworkSettings settings;
    ASSERT_TRUE(client.GetNetworkSettings(&settings).Ok());
    EXPECT_EQ(settings.gateways, std::vector<std::string>{"127.0.0.2"});
    EXPECT_EQ(settings.dns, (std::vector<std::string>{"127.0.0.3", "127.0.0.4"}));
}

TEST(OnvifNetwork, AddressChangeIsConfirmedByDiscoveryAfterTheReboot)
{
    // Two cameras, so one can be checked as unaffected afterwards.
    std::vector<camsim::OnvifSimCamera> cameras = camsim::MakeOnvifCameras(2);
    camsim::OnvifResponder responder(cameras, FastReboot());
    std::string why;
    ASSERT_TRUE(responder.Start(&why)) << why;
    Events events;
    onvif::WsDiscovery discovery;
    ASSERT_TRUE(discovery.Start(Loopback(), events.Listener())) << discovery.Error();
    ASSERT_TRUE(events.WaitFor([](const Events::List& e) { return Count(e, onvif::WsdEvent::Found) == 2; }));

    onvif::DeviceClient client(cameras[0].XAddr(), "admin", "admin", 3000);
    onvif::InterfaceChange change;
    change.token = "eth0";
    change.ip = "127.0.0.77";
    change.prefix = 16;
    bool reboot = false;
    // The change is not applied at once: the camera answers that a reboot is needed, and the
    // reboot is asked for separately.
    ASSERT_TRUE(client.SetNetworkInterfaces(change, &reboot).Ok());
    ASSERT_TRUE(reboot);
    ASSERT_TRUE(client.SystemReboot().Ok());

    const std::string endpoint = cameras[0].endpoint;
    // Waits for any event other than Left from the same endpoint with the new address. The
    // endpoint stays the same across the change, which ties the new address to this camera.
    ASSERT_TRUE(events.WaitFor([&](const Events::List& e) {
        for (const auto& [event, camera] : e) {
            if (event != onvif::WsdEvent::Left && camera.endpoint == endpoint && camera.ip == "127.0.0.77")
                return true;
        }
        return false;
    }));
    // The moved camera is reached at the new address on port 8000.
    onvif::DeviceClient moved("http://127.0.0.77:8000/onvif/device_service", "admin", "admin", 3000);
    onvif::NetworkSettings settings;
    ASSERT_TRUE(moved.GetNetworkSettings(&settings).Ok());
    EXPECT_EQ(settings.interfaces[0].ip, "127.0.0.77");
    // The new prefix of 16 was applied as well.
    EXPECT_EQ(settings.interfaces[0].prefix, 16);
    // The other camera stayed where it was.
    onvif::DeviceInformation info;
    EXPECT_TRUE(onvif::DeviceClient(cameras[1].XAddr(), "admin", "admin", 3000).GetDeviceInformation(&info).Ok());
}

TEST(OnvifNetwork, AbortEndsACallAtOnce)
{
    // A listener that never answers.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    // Bound and listening but never accepting: the kernel still completes connections into the
    // backlog of 4, so the client connects and then waits for an answer that never comes.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr = Address("127.0.0.60");
    local.sin_port = htons(8000);
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local), 0);
    ASSERT_EQ(listen(fd, 4), 0);
    // The call's own timeout of 30000 is far beyond the 2 seconds allowed below, so only Abort can
    // end it in time.
    onvif::DeviceClient client("http://127.0.0.60:8000/onvif/device_service", "admin", "admin", 30000);
    // Abort comes from another thread 200 ms into the call, while GetDeviceInformation is blocked.
    std::thread stopper([&] {
        std::this_thread::sleep_for(200ms);
        client.Abort();
    });
    const auto start = std::chrono::steady_clock::now();
    onvif::DeviceInformation info;
    EXPECT_EQ(client.GetDeviceInformation(&info).error, onvif::OnvifError::Aborted);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    // Joined before client and fd go out of scope, since the thread uses client.
    stopper.join();
    close(fd);
}

}  // namespace
