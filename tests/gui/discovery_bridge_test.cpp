// SPDX-License-Identifier: GPL-3.0-or-later
// Reports from discovery's threads reach the interface thread in the order they
// were made, each with its own copy, and never after the bridge is gone.
#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <string>
#include <thread>
#include <vector>

#include "discovery/discovery_codec.h"
#include "discovery/discovery_messages.h"
#include "gui/discovery_bridge.h"

namespace {

// Recorder turns each callback into a short string so a test can compare the exact sequence of
// deliveries, and it also notes whether any callback ran away from the application's own thread.
class Recorder final : public IDiscoveryEvents {
public:
    void OnSearchReply(const DeviceRecord& record) override { Note("reply " + std::string(FieldText(record.szIP))); }
    void OnRefreshList() override { Note("refresh"); }
    void OnWorkerFailure(int code) override { Note("failure " + std::to_string(code)); }
    void OnSetResult(int32_t result) override { Note("set " + std::to_string(result)); }
    void OnOnvifEvent(onvif::WsdEvent event, const onvif::OnvifCamera& camera) override
    {
        Note("onvif " + std::to_string(static_cast<int>(event)) + " " + camera.endpoint);
    }

    std::vector<std::string> events;
    bool offThread = false;

private:
    void Note(std::string event)
    {
        // The flag only ever goes from false to true, so a single delivery on a worker thread is
        // enough to fail the final check, even if later ones land correctly.
        offThread = offThread || QThread::currentThread() != QCoreApplication::instance()->thread();
        events.push_back(std::move(event));
    }
};

// Only the IP field is filled in, which is all Recorder prints; the unique_ptr passes ownership of
// the record to PostSearchReply.
std::unique_ptr<DeviceRecord> Reply(const char* ip)
{
    auto record = std::make_unique<DeviceRecord>(ClearedRecord());
    PutFieldText(record->szIP, ip);
    return record;
}

}  // namespace

class DiscoveryBridgeTest : public QObject {
    Q_OBJECT

private slots:
    void reportsArriveInOrderOnTheInterfaceThread()
    {
        Recorder recorder;
        DiscoveryBridge bridge(recorder);
        std::thread worker([&] {
            bridge.PostSearchReply(Reply("127.0.1.1"));
            bridge.PostOwnerMessage(WM_REFRESH_LIST, 0);
            // The test expects this to arrive through OnWorkerFailure carrying the event's code,
            // not through the refresh path.
            bridge.PostOwnerMessage(WM_DISCOVERY_EVENT, DISCOVERY_EVENT_SEND_FAILED);
            bridge.PostSetResult(SET_ERR_AUTH);
            // A null reply yields no callback at all, which is why five events are expected from
            // six posts.
            bridge.PostSearchReply(nullptr);  // nothing to deliver
            bridge.PostSearchReply(Reply("127.0.1.2"));
        });
        worker.join();
        // The worker has already finished posting, yet nothing has arrived: delivery waits for the
        // event loop, which first runs inside QTRY_COMPARE below.
        QVERIFY(recorder.events.empty());  // nothing happens on the posting thread
        QTRY_COMPARE(recorder.events.size(), size_t{5});
        const std::vector<std::string> expected = {"reply 127.0.1.1", "refresh", "failure 2",
                                                   "set " + std::to_string(SET_ERR_AUTH), "reply 127.0.1.2"};
        QCOMPARE(recorder.events, expected);
        QVERIFY(!recorder.offThread);
    }

    void manyThreadsManyReportsNoneLost()
    {
        Recorder recorder;
        DiscoveryBridge bridge(recorder);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < 2000; ++i)
                    bridge.PostSearchReply(Reply("127.0.0.1"));
            });
        for (std::thread& thread : threads)
            thread.join();
        // Four threads posting 2000 replies each gives 8000; QTRY_COMPARE keeps spinning the event
        // loop until every one has been delivered.
        QTRY_COMPARE(recorder.events.size(), size_t{8000});
    }

    // Replies queued by a discovery that was stopped (another adapter was
    // chosen) must not land in the emptied list; the set result still does.
    void reportsOfAStoppedDiscoveryAreDroppedButSetResults()
    {
        Recorder recorder;
        DiscoveryBridge bridge(recorder);
        std::thread old([&] {
            bridge.PostSearchReply(Reply("127.0.1.1"));
            bridge.PostOwnerMessage(WM_REFRESH_LIST, 0);
            bridge.PostOwnerMessage(WM_DISCOVERY_EVENT, DISCOVERY_EVENT_SEND_FAILED);
            bridge.PostSetResult(SET_OK);
        });
        old.join();
        // Everything queued before this call is discarded except the set result, while the reply
        // posted after it still goes through.
        bridge.DropEarlierReports();
        bridge.PostSearchReply(Reply("10.0.0.9"));
        QTRY_COMPARE(recorder.events.size(), size_t{2});
        // The short extra wait gives any report that escaped the drop time to arrive, so the exact
        // comparison below would catch it.
        QTest::qWait(20);
        const std::vector<std::string> expected = {"set " + std::to_string(SET_OK), "reply 10.0.0.9"};
        QCOMPARE(recorder.events, expected);
    }

    // WS-Discovery's reports travel with the others, in order, and are
    // dropped with the search replies when the adapter changes.
    void onvifReportsTravelAndAreDroppedWithTheOldNetwork()
    {
        Recorder recorder;
        DiscoveryBridge bridge(recorder);
        onvif::OnvifCamera camera;
        camera.endpoint = "urn:a";
        std::thread old([&] {
            bridge.PostOnvifEvent(onvif::WsdEvent::Found, camera);
            bridge.PostSearchReply(Reply("127.0.1.1"));
        });
        old.join();
        bridge.DropEarlierReports();
        // Changing the endpoint after the drop means any report that leaked from the old thread
        // would show up as urn:a.
        camera.endpoint = "urn:b";
        std::thread now([&] {
            bridge.PostOnvifEvent(onvif::WsdEvent::Found, camera);
            bridge.PostSearchReply(Reply("10.0.0.9"));
            bridge.PostOnvifEvent(onvif::WsdEvent::Left, camera);
        });
        now.join();
        QTRY_COMPARE(recorder.events.size(), size_t{3});
        const std::vector<std::string> expected = {
            "onvif " + std::to_string(static_cast<int>(onvif::WsdEvent::Found)) + " urn:b", "reply 10.0.0.9",
            "onvif " + std::to_string(static_cast<int>(onvif::WsdEvent::Left)) + " urn:b"};
        QCOMPARE(recorder.events, expected);
        QVERIFY(!recorder.offThread);
    }

    void reportsPendingWhenTheBridgeGoesAreDropped()
    {
        Recorder recorder;
        {
            // The bridge is destroyed before the event loop ever runs, so its queued reply and set
            // result never reach the recorder, even with the 50 ms wait that follows.
            DiscoveryBridge bridge(recorder);
            bridge.PostSearchReply(Reply("127.0.1.1"));
            bridge.PostSetResult(SET_OK);
        }
        QTest::qWait(50);
        QVERIFY(recorder.events.empty());
    }
};

// The GUI-less main creates a QCoreApplication, and its thread is the one Note compares each
// delivery against.
QTEST_GUILESS_MAIN(DiscoveryBridgeTest)
#include "discovery_bridge_test.moc"
