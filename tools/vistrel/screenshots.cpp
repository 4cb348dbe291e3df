// SPDX-License-Identifier: GPL-3.0-or-later
// vistrel-screenshots DIR: inside a private network with 25 simulated
// cameras, renders the main window (cameras listed, one selected) and the
// login dialog, the About box and the settings warning in each interface language to PNG files,
// for looking at.
#include <QApplication>
#include <QDir>
#include <QTableView>
#include <QTest>

#include <cstdio>
#include <string>
#include <vector>

#include "app/language.h"
#include "app/setting_checks.h"
#include "camera_simulator.h"
#include "gui/app/about_dlg.h"
#include "gui/app/vistrel_dlg.h"
#include "gui/app/window_services.h"
#include "gui/pages/login_dialog.h"
#include "support/private_network.h"

namespace {

constexpr size_t kCameras = 25;
constexpr int kSelectedRow = 2;

bool Save(QWidget& widget, const QDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    const bool saved = widget.grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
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
        QTableView* list = window.CameraList();
        list->selectRow(kSelectedRow);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(kSelectedRow, 1)).center());
        QTest::qWait(100);
        ok = Save(window, dir, QStringLiteral("main-%1.png").arg(QLatin1String(suffixes[language]))) && ok;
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
        window.done(QDialog::Rejected);
    }
    simulator.Stop();
    return ok ? 0 : 1;
}
