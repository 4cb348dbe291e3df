// SPDX-License-Identifier: GPL-3.0-or-later
// The main window under 5000 simulated cameras answering every search (every
// 2 s): how long the interface thread is busy in each 2-second round (merging
// replies, refreshing the table, painting the list), how late a 10 ms timer
// fires meanwhile, and how long a click on a row of the scrolled list takes to
// reach the pages (from when it was due until the General page has painted
// the camera's address). Inside the private network; offscreen unless
// QT_QPA_PLATFORM names a platform (bench/run also runs it under Xvfb with
// xcb, painting for real). Printed, never asserted.
//   window_bench [CAMERAS]   (default 5000)
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "camera_simulator.h"
#include "gui/app/vistrel_dlg.h"
#include "gui/pages/general_page.h"
#include "support/private_network.h"

namespace {

constexpr size_t kDefaultCameras = 5000;
constexpr int kRounds = 14;
constexpr int kScrollRound = 3;  // the first rounds fill the list; then it is scrolled and a row selected
constexpr int kClickRound = 8;   // from here on the rows are clicked through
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

// Clicks a visible row of the camera list every kClickMs, on a fixed
// schedule, and measures from the click's due time (a user's click waits in
// the event queue as long as a late timer) until the General page's address
// field has painted another camera's address.
class ClickProbe final : public QObject {
public:
    static constexpr qint64 kClickMs = 500;

    ClickProbe(QTableView* list, QLineEdit* address, const QElapsedTimer& clock)
        : m_list(list), m_address(address), m_clock(clock)
    {
        m_address->installEventFilter(this);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Click(); });
    }

    void Start()
    {
        m_nextDue = m_clock.elapsed() + kClickMs;
        m_timer.start(static_cast<int>(kClickMs));
    }

    // Click latencies in ms since the last call.
    std::vector<qint64> Take() { return std::exchange(m_latencies, {}); }
    int Missed() const { return m_missed; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_address && event->type() == QEvent::Paint && m_waiting &&
            m_address->text() != m_before) {
            m_latencies.push_back(m_clock.elapsed() - m_due);
            m_waiting = false;
        }
        return false;
    }

private:
    void Click()
    {
        const qint64 due = m_nextDue;
        m_nextDue += kClickMs;
        if (m_waiting)
            ++m_missed;  // the previous click never showed; counted apart
        // The next visible row below the selected one, from the top again at
        // the bottom of the viewport.
        const int rowHeight = std::max(1, m_list->verticalHeader()->defaultSectionSize());
        m_rowInView = (m_rowInView + 1) % std::max(1, m_list->viewport()->height() / rowHeight - 1);
        const QPoint at(m_list->viewport()->width() / 3, m_rowInView * rowHeight + rowHeight / 2);
        if (!m_list->indexAt(at).isValid())
            return;
        m_before = m_address->text();
        m_due = due;
        m_waiting = true;
        QTest::mouseClick(m_list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    QTableView* m_list;
    QLineEdit* m_address;
    const QElapsedTimer& m_clock;
    QTimer m_timer;
    qint64 m_nextDue = 0;
    qint64 m_due = 0;
    bool m_waiting = false;
    int m_missed = 0;
    int m_rowInView = 0;
    QString m_before;
    std::vector<qint64> m_latencies;
};

}  // namespace

int main(int argc, char** argv)
{
    std::string why;
    if (!vistrel::InPrivateNetwork(&why)) {
        std::fprintf(stderr, "window_bench: run it through scripts/netns-run (%s)\n", why.c_str());
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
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

    auto* address = window.GeneralPage()->findChild<QLineEdit*>(QStringLiteral("ipEdit"));
    if (!address) {
        std::fprintf(stderr, "window_bench: the General page has no ipEdit\n");
        return 1;
    }
    ClickProbe clicks(window.CameraList(), address, clock);

    std::printf("window_bench: %zu cameras answering every search; rounds of %lld ms; platform %s\n", kCameras,
                static_cast<long long>(kRoundMs), qPrintable(QGuiApplication::platformName()));
    std::printf("round  listed  busy_ms  max_timer_late_ms  clicks  max_click_ms\n");
    // [0]: scrolled with a row selected; [1]: clicking through the rows.
    qint64 worstBusy[2] = {};
    qint64 worstLate[2] = {};
    std::vector<qint64> clickMs;
    for (int round = 1; round <= kRounds; ++round) {
        if (round == kScrollRound) {
            // The list is full: scroll into its middle and select a row there.
            QTableView* list = window.CameraList();
            const QModelIndex middle = list->model()->index(list->model()->rowCount() / 2, 0);
            list->scrollTo(middle, QAbstractItemView::PositionAtTop);
            list->selectRow(middle.row());
        }
        if (round == kClickRound)
            clicks.Start();
        app.busyNs = 0;
        roundLateMs = 0;
        QElapsedTimer roundClock;
        roundClock.start();
        while (roundClock.elapsed() < kRoundMs)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        const qint64 busyMs = app.busyNs / 1000000;
        const std::vector<qint64> roundClicks = clicks.Take();
        const qint64 roundClickMs = roundClicks.empty() ? 0 : *std::max_element(roundClicks.begin(), roundClicks.end());
        std::printf("%5d  %6zu  %7lld  %17lld  %6zu  %12lld\n", round, window.Table().Devices().size(),
                    static_cast<long long>(busyMs), static_cast<long long>(roundLateMs), roundClicks.size(),
                    static_cast<long long>(roundClickMs));
        if (round >= kScrollRound) {
            const int phase = round >= kClickRound ? 1 : 0;
            worstBusy[phase] = std::max(worstBusy[phase], busyMs);
            worstLate[phase] = std::max(worstLate[phase], roundLateMs);
            clickMs.insert(clickMs.end(), roundClicks.begin(), roundClicks.end());
        }
    }
    std::sort(clickMs.begin(), clickMs.end());
    std::sort(lateness.begin(), lateness.end());
    const qint64 p99 = lateness.empty() ? 0 : lateness[lateness.size() * 99 / 100];
    std::printf("steady rounds, scrolled with a row selected (%d-%d): busiest %lld ms per 2 s (goal <= 50), worst "
                "timer lateness %lld ms\n",
                kScrollRound, kClickRound - 1, static_cast<long long>(worstBusy[0]),
                static_cast<long long>(worstLate[0]));
    std::printf("steady rounds, clicking a row every %lld ms (%d-%d): busiest %lld ms per 2 s (goal <= 50), worst "
                "timer lateness %lld ms\n",
                static_cast<long long>(ClickProbe::kClickMs), kClickRound, kRounds, static_cast<long long>(worstBusy[1]),
                static_cast<long long>(worstLate[1]));
    std::printf("timer lateness over every round: 99th percentile %lld ms (goal <= 20)\n", static_cast<long long>(p99));
    std::printf("clicks on rows of the scrolled list: %zu, reached the pages in median %lld ms, worst %lld ms "
                "(goal <= 100); %d not shown before the next click\n",
                clickMs.size(), clickMs.empty() ? 0LL : static_cast<long long>(clickMs[clickMs.size() / 2]),
                clickMs.empty() ? 0LL : static_cast<long long>(clickMs.back()), clicks.Missed());
    window.done(QDialog::Rejected);
    simulator.Stop();
    return 0;
}
