// SPDX-License-Identifier: GPL-3.0-or-later
// vistrel-screenshots DIR: inside a private network with 25 simulated
// cameras, renders the main window (cameras listed, one selected; then with
// conflicts marked and a conflicting camera selected; then on a mixed site
// with an ONVIF camera selected, its General, Others and Smart Upgrade
// pages) and the login dialog, the About box, the settings warning and the
// Assign Addresses dialog (a preview with a problem marked, then after a run)
// in each interface language to PNG files, for looking at.
#include <arpa/inet.h>

#include <QApplication>
#include <QDir>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/language.h"
#include "app/setting_checks.h"
#include "camera_simulator.h"
#include "discovery/discovery_codec.h"
#include "gui/app/about_dlg.h"
#include "gui/app/vistrel_dlg.h"
#include "gui/app/window_services.h"
#include "gui/assign/assign_dialog.h"
#include "gui/pages/general_page.h"
#include "gui/widgets/ipv4_field.h"
#include "gui/widgets/xp_button.h"
#include "gui/pages/login_dialog.h"
#include "onvif_responder.h"
#include "support/private_network.h"

namespace {

constexpr size_t kCameras = 25;
constexpr int kSelectedRow = 2;
// With the conflicts: camera 2 (row 1) also answers at another address, and
// another MAC answers at camera 5's address (row 4, the longest Mode text).
constexpr int kConflictRow = 1;
constexpr int kOnvifCameras = 3;

bool Save(QWidget& widget, const QDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    const bool saved = widget.grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

void SelectRow(CVistrelDlg& window, int row)
{
    QTableView* list = window.CameraList();
    list->selectRow(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 1)).center());
    QTest::qWait(100);
}

// Replies as if two more devices answered: one with camera 2's MAC, one at
// camera 5's address.
void FeedConflictingReplies(CVistrelDlg& window)
{
    auto sameMac = std::make_unique<DeviceRecord>(camsim::DefaultCamera(2).record);
    PutFieldText(sameMac->szIP, "127.0.1.200");
    auto sameAddress = std::make_unique<DeviceRecord>(camsim::DefaultCamera(kCameras + 1).record);
    PutFieldText(sameAddress->szIP, "127.0.1.5");
    for (auto* record : {sameMac.get(), sameAddress.get()})
        record->bSeen = 1;
    window.Bridge().PostSearchReply(std::move(sameMac));
    window.Bridge().PostSearchReply(std::move(sameAddress));
}

void SelectRows(CVistrelDlg& window, int first, int count)
{
    QTableView* list = window.CameraList();
    list->selectionModel()->clearSelection();
    for (int row = first; row < first + count; ++row)
        list->selectionModel()->select(list->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// The dialog for `count` listed cameras from row `first`, with a range. It
// plans on the loopback network the simulated cameras answer on (the window's
// adapter is the virtual one, whose subnet they are not in).
std::unique_ptr<CDlgAssign> AssignDialog(CVistrelDlg& window, int first, int count, const char* from,
                                         const char* mask, const char* gateway)
{
    SelectRows(window, first, count);
    AssignSite site;
    const std::vector<DeviceRecord>& devices = window.Table().Devices();
    for (int row = first; row < first + count && row < static_cast<int>(devices.size()); ++row)
        site.chosen.push_back(devices[static_cast<size_t>(row)]);
    site.listed = devices;
    site.computerAddresses = {"127.0.0.1"};
    site.adapter.strIP = "127.0.0.1";
    site.adapter.strMask = "255.0.0.0";
    site.adapter.strDns1 = "127.0.1.253";
    auto dialog = std::make_unique<CDlgAssign>(std::move(site), std::make_shared<MessageBoxPrompt>(),
                                               [](QWidget*, Credentials& login) {
                                                   login = {QStringLiteral("admin"), QString()};
                                                   return true;
                                               },
                                               &window);
    dialog->FirstField()->setText(QLatin1String(from));
    dialog->MaskField()->setText(QLatin1String(mask));
    dialog->GatewayField()->setText(QLatin1String(gateway));
    dialog->show();
    QTest::qWait(50);
    return dialog;
}

// The window on a mixed site: the simulated cameras and three ONVIF cameras
// answering WS-Discovery on the window's adapter; the first ONVIF camera
// selected, its settings read (account admin/admin), each page shown.
bool SaveOnvifWindow(const QDir& dir, const QString& suffix)
{
    WindowServices services = DesktopServices();
    services.askLogin = [](QWidget*, Credentials& login) {
        login = {QStringLiteral("admin"), QStringLiteral("admin")};
        return true;
    };
    const std::vector<AdapterInfo> adapters =
        services.readAdapters ? services.readAdapters() : std::vector<AdapterInfo>();
    camsim::OnvifResponderOptions options;
    if (!adapters.empty())
        inet_pton(AF_INET, adapters.front().strIP.c_str(), &options.adapter);
    std::vector<camsim::OnvifSimCamera> onvifCameras = camsim::MakeOnvifCameras(kOnvifCameras);
    onvifCameras[0].name = "Loading Dock East";
    camsim::OnvifResponder responder(onvifCameras, options);
    std::string why;
    if (!responder.Start(&why)) {
        std::fprintf(stderr, "vistrel-screenshots: %s\n", why.c_str());
        return false;
    }
    bool ok = true;
    {
        CVistrelDlg window(services);
        window.show();
        const int rows = int(kCameras + kOnvifCameras);
        if (!QTest::qWaitFor([&] { return window.CameraList()->model()->rowCount() == rows; }, 15000)) {
            std::fprintf(stderr, "vistrel-screenshots: %d of %d cameras of the mixed site listed\n",
                         window.CameraList()->model()->rowCount(), rows);
            ok = false;
        }
        int onvifRow = -1;
        for (int row = 0; row < window.CameraList()->model()->rowCount() && onvifRow < 0; ++row) {
            if (window.CameraList()->model()->index(row, 1).data().toString() == QStringLiteral("Loading Dock East"))
                onvifRow = row;
        }
        if (onvifRow < 0) {
            std::fprintf(stderr, "vistrel-screenshots: no ONVIF camera listed\n");
            responder.Stop();
            return false;
        }
        window.CameraList()->scrollTo(window.CameraList()->model()->index(onvifRow, 0));
        SelectRow(window, onvifRow);
        QWidget* mask = window.GeneralPage()->findChild<QWidget*>(QStringLiteral("maskEdit"));
        if (!QTest::qWaitFor([&] { return mask && !mask->property("text").toString().isEmpty(); }, 10000)) {
            std::fprintf(stderr, "vistrel-screenshots: the ONVIF camera's settings were not read\n");
            ok = false;
        }
        const QString pages[] = {QStringLiteral("general"), QStringLiteral("others"), QStringLiteral("smart")};
        for (int tab = 0; tab < 3; ++tab) {
            window.Tabs()->setCurrentIndex(tab);
            QTest::qWait(50);
            ok = Save(window, dir, QStringLiteral("main-onvif-%1-%2.png").arg(pages[tab], suffix)) && ok;
        }
        window.done(QDialog::Rejected);
    }
    responder.Stop();
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string why;
    if (!vistrel::InPrivateNetwork(&why)) {
        std::fprintf(stderr, "vistrel-screenshots: refusing to run outside a private network namespace (%s)\n",
                     why.c_str());
        return 1;
    }
    QApplication app(argc, argv);
    const QDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    if (!dir.exists() && !QDir().mkpath(dir.path())) {
        std::fprintf(stderr, "vistrel-screenshots: cannot create %s\n", qPrintable(dir.path()));
        return 1;
    }
    std::vector<camsim::SimCamera> cameras;
    for (size_t k = 1; k <= kCameras; ++k)
        cameras.push_back(camsim::DefaultCamera(k));
    camsim::CameraSimulator simulator(std::move(cameras), camsim::SimulatorOptions{});
    if (!simulator.Start(&why)) {
        std::fprintf(stderr, "vistrel-screenshots: %s\n", why.c_str());
        return 1;
    }
    const char* const suffixes[] = {"en", "zh", "ja"};
    bool ok = true;
    for (int language : {LANGUAGE_ENGLISH, LANGUAGE_CHINESE, LANGUAGE_JAPANESE}) {
        SetLanguage(language);
        CVistrelDlg window;
        window.show();
        if (!QTest::qWaitFor([&] { return window.CameraList()->model()->rowCount() == int(kCameras); }, 10000)) {
            std::fprintf(stderr, "vistrel-screenshots: %zu of %zu cameras listed\n", window.Table().Devices().size(),
                         kCameras);
            ok = false;
        }
        SelectRow(window, kSelectedRow);
        ok = Save(window, dir, QStringLiteral("main-%1.png").arg(QLatin1String(suffixes[language]))) && ok;
        FeedConflictingReplies(window);
        if (!QTest::qWaitFor([&] {
                return !window.CameraList()->model()->index(kConflictRow, 0).data(Qt::DecorationRole).isNull();
            })) {
            std::fprintf(stderr, "vistrel-screenshots: no conflict marked\n");
            ok = false;
        }
        SelectRow(window, kConflictRow);
        ok = Save(window, dir, QStringLiteral("main-conflict-%1.png").arg(QLatin1String(suffixes[language]))) && ok;
        CDlgLogin login(&window);
        login.show();
        QTest::qWait(50);
        ok = Save(login, dir, QStringLiteral("login-%1.png").arg(QLatin1String(suffixes[language]))) && ok;
        login.close();
        CAboutDlg about(language, 198, &window);
        about.show();
        QTest::qWait(50);
        ok = Save(about, dir, QStringLiteral("about-%1.png").arg(QLatin1String(suffixes[language]))) && ok;
        about.close();
        // The warning Apply shows before settings that would lose the camera.
        const std::unique_ptr<QMessageBox> warning = MakePromptBox(
            &window, QMessageBox::Question,
            SettingWarningMessage({{SettingProblem::AddressUsedByCamera, "02:56:53:00:00:02"},
                                   {SettingProblem::OutsideGatewaySubnet, "192.168.1.1"}}),
            QMessageBox::Ok | QMessageBox::Cancel);
        warning->show();
        QTest::qWait(50);
        ok = Save(*warning, dir, QStringLiteral("warning-%1.png").arg(QLatin1String(suffixes[language]))) && ok;
        warning->close();
        // Eight cameras for a /29 from .241: six host addresses, so the two
        // last cameras are marked and Start stays disabled.
        if (std::unique_ptr<CDlgAssign> preview = AssignDialog(window, 3, 8, "127.0.1.241", "255.255.255.248", "")) {
            ok = Save(*preview, dir, QStringLiteral("assign-preview-%1.png").arg(QLatin1String(suffixes[language]))) &&
                 ok;
        } else {
            std::fprintf(stderr, "vistrel-screenshots: no assign dialog\n");
            ok = false;
        }
        // A run moves three cameras of its own per language.
        const int first = 12 + 3 * language;
        const std::string range = "127.0.1." + std::to_string(101 + 3 * language);
        if (std::unique_ptr<CDlgAssign> run =
                AssignDialog(window, first, 3, range.c_str(), "255.255.255.0", "127.0.1.254")) {
            QSignalSpy ended(run.get(), &CDlgAssign::runEnded);
            run->StartButton()->click();
            if (!ended.wait(30000)) {
                std::fprintf(stderr, "vistrel-screenshots: the assignment did not end\n");
                ok = false;
            }
            QTest::qWait(50);
            ok = Save(*run, dir, QStringLiteral("assign-run-%1.png").arg(QLatin1String(suffixes[language]))) && ok;
        }
        window.done(QDialog::Rejected);
        ok = SaveOnvifWindow(dir, QLatin1String(suffixes[language])) && ok;
    }
    simulator.Stop();
    return ok ? 0 : 1;
}
