// SPDX-License-Identifier: GPL-3.0-or-later
// The window's Assign Addresses dialog moving 250 simulated cameras from one
// shared factory address to a planned range, on the real clock inside the
// private network: how long until every camera is confirmed, and how late a
// 10 ms timer on the interface thread fires meanwhile (the window must stay
// responsive while the run goes on its own thread and the list keeps
// updating). Offscreen unless QT_QPA_PLATFORM names a platform. Printed,
// never asserted (the target: every camera confirmed within 60 s).
//   assign_window_bench [CAMERAS]   (default 250)
#include <QApplication>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "camera_setting.h"
#include "camera_simulator.h"
#include "gui/app/vistrel_dlg.h"
#include "gui/assign/assign_dialog.h"
#include "gui/widgets/ipv4_field.h"
#include "gui/widgets/xp_button.h"
#include "support/private_network.h"

namespace {

constexpr size_t kDefaultCameras = 250;
constexpr int kTickMs = 10;

}  // namespace

int main(int argc, char** argv)
{
    std::string why;
    if (!vistrel::InPrivateNetwork(&why)) {
        std::fprintf(stderr, "assign_window_bench: refusing to run outside a private network namespace (%s)\n",
                     why.c_str());
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : kDefaultCameras;

    std::vector<camsim::SimCamera> cameras;
    for (size_t k = 1; k <= count; ++k) {
        cameras.push_back(camsim::DefaultCamera(k));
        camsim::ApplyCameraSetting(cameras.back(), "ip", "127.0.9.9", &why);
    }
    camsim::CameraSimulator simulator(std::move(cameras), camsim::SimulatorOptions{});
    if (!simulator.Start(&why)) {
        std::fprintf(stderr, "assign_window_bench: %s\n", why.c_str());
        return 1;
    }

    WindowServices services;
    services.askLogin = [](QWidget*, Credentials& login) {
        login = {QStringLiteral("admin"), QString()};
        return true;
    };
    services.readAdapters = [] {
        AdapterInfo adapter;
        adapter.strDesc = "loopback";
        adapter.strIP = "127.0.0.1";
        adapter.strMask = "255.0.0.0";
        return std::vector<AdapterInfo>{adapter};
    };
    CVistrelDlg window(services);
    window.show();
    QTableView* list = window.CameraList();
    if (!QTest::qWaitFor([&] { return list->model()->rowCount() == int(count); }, 20000)) {
        std::fprintf(stderr, "assign_window_bench: %d of %zu cameras listed\n", list->model()->rowCount(), count);
        return 1;
    }
    list->selectAll();
    std::unique_ptr<CDlgAssign> dialog = window.MakeAssignDialog();
    if (!dialog)
        return 1;
    dialog->FirstField()->setText(QStringLiteral("127.0.5.1"));
    dialog->MaskField()->setText(QStringLiteral("255.255.255.0"));
    dialog->GatewayField()->setText(QStringLiteral("127.0.5.254"));
    dialog->show();
    if (!dialog->StartButton()->isEnabled()) {
        std::fprintf(stderr, "assign_window_bench: the plan has problems\n");
        return 1;
    }

    // A 10 ms timer: how late it fires is how long the interface thread was busy.
    QElapsedTimer sinceTick;
    std::vector<qint64> lateMs;
    QTimer tick;
    tick.setInterval(kTickMs);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        lateMs.push_back(std::max<qint64>(0, sinceTick.elapsed() - kTickMs));
        sinceTick.restart();
    });
    QSignalSpy ended(dialog.get(), &CDlgAssign::runEnded);
    QElapsedTimer run;
    run.start();
    sinceTick.start();
    tick.start();
    dialog->StartButton()->click();
    ended.wait(120000);
    const double seconds = run.elapsed() / 1000.0;
    tick.stop();

    size_t confirmed = 0;
    for (int row = 0; row < dialog->Model().rowCount(); ++row)
        confirmed += dialog->Model().Result(row) == AssignResult::Confirmed ? 1 : 0;
    std::sort(lateMs.begin(), lateMs.end());
    const qint64 worst = lateMs.empty() ? 0 : lateMs.back();
    const qint64 p99 = lateMs.empty() ? 0 : lateMs[lateMs.size() * 99 / 100];
    std::printf("assign window: %zu cameras from one factory address to a range (target: every one confirmed "
                "within 60 s, the window responsive)\n",
                count);
    std::printf("  %.1f s  %zu/%zu confirmed  10 ms timer late: worst %lld ms, 99th percentile %lld ms, %zu ticks\n",
                seconds, confirmed, count, static_cast<long long>(worst), static_cast<long long>(p99),
                lateMs.size());
    simulator.Stop();
    return confirmed == count ? 0 : 1;
}
