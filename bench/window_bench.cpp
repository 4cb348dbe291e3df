// SPDX-License-Identifier: GPL-3.0-or-later
// The main window under 5000 simulated cameras answering every search (every
// 2 s): how long the interface thread is busy in each 2-second round (merging
// replies, refreshing the table, painting the list) and how late a 10 ms timer
// fires meanwhile. Inside the private network, offscreen. Printed, never asserted.
//   window_bench [CAMERAS]   (default 5000)
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "camera_simulator.h"
#include "gui/app/vistrel_dlg.h"
#include "support/private_network.h"

namespace {

constexpr size_t kDefaultCameras = 5000;
constexpr int kRounds = 12;
constexpr qint64 kRoundMs = 2000;
constexpr int kTickMs = 10;

// Adds up the time spent delivering events from the event loop (outermost
// deliveries only, so nested ones are not counted twice).
class TimedApplication final : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (m_depth++ > 0) {
            const bool handled = QApplication::notify(receiver, event);
            --m_depth;
            return handled;
        }
        QElapsedTimer timer;
        timer.start();
        const bool handled = QApplication::notify(receiver, event);
        busyNs += timer.nsecsElapsed();
        --m_depth;
        return handled;
    }

    qint64 busyNs = 0;

private:
    int m_depth = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    std::string why;
    if (!vistrel::InPrivateNetwork(&why)) {
        std::fprintf(stderr, "window_bench: run it through scripts/netns-run (%s)\n", why.c_str());
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    const size_t kCameras = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : kDefaultCameras;

    std::vector<camsim::SimCamera> cameras;
    for (size_t k = 1; k <= kCameras; ++k)
        cameras.push_back(camsim::DefaultCamera(k));
    camsim::CameraSimulator simulator(std::move(cameras), camsim::SimulatorOptions{});
    if (!simulator.Start(&why)) {
        std::fprintf(stderr, "window_bench: %s\n", why.c_str());
        return 1;
    }

    WindowServices services = DesktopServices();
    services.readAdapters = [] {
        AdapterInfo loopback;
        loopback.strDesc = "loopback";
        loopback.strIP = "127.0.0.1";
        loopback.strMask = "255.0.0.0";
        return std::vector<AdapterInfo>{loopback};
    };
    CVistrelDlg window(services);
    window.show();

    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    qint64 roundLateMs = 0;
    std::vector<qint64> lateness;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        const qint64 late = std::max<qint64>(0, now - lastTick - kTickMs);
        lastTick = now;
        lateness.push_back(late);
        roundLateMs = std::max(roundLateMs, late);
    });
    tick.start(kTickMs);

    std::printf("window_bench: %zu cameras answering every search; rounds of %lld ms\n", kCameras,
                static_cast<long long>(kRoundMs));
    std::printf("round  listed  busy_ms  max_timer_late_ms\n");
    qint64 worstBusy = 0;
    qint64 worstLate = 0;
    for (int round = 1; round <= kRounds; ++round) {
        app.busyNs = 0;
        roundLateMs = 0;
        QElapsedTimer roundClock;
        roundClock.start();
        while (roundClock.elapsed() < kRoundMs)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        const qint64 busyMs = app.busyNs / 1000000;
        std::printf("%5d  %6zu  %7lld  %17lld\n", round, window.Table().Devices().size(),
                    static_cast<long long>(busyMs), static_cast<long long>(roundLateMs));
        if (round > 2) {  // the first rounds fill the list
            worstBusy = std::max(worstBusy, busyMs);
            worstLate = std::max(worstLate, roundLateMs);
        }
    }
    std::sort(lateness.begin(), lateness.end());
    const qint64 p99 = lateness.empty() ? 0 : lateness[lateness.size() * 99 / 100];
    std::printf("steady rounds (3-%d): busiest %lld ms per 2 s (goal <= 50), worst timer lateness %lld ms, "
                "99th percentile %lld ms (goal <= 20)\n",
                kRounds, static_cast<long long>(worstBusy), static_cast<long long>(worstLate),
                static_cast<long long>(p99));
    window.done(QDialog::Rejected);
    simulator.Stop();
    return 0;
}
