// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the Smart Upgrade page in the middle of an upgrade and the manual
// upgrade dialog during an upload, in each interface language, to PNG files
// for a look by eye. It drives simulated cameras, so it runs only inside the
// private network:
//   scripts/netns-run env QT_QPA_PLATFORM=offscreen upgrade_gallery OUTPUT_DIR [ZOOM]
// writes smart-upgrade-<lang>.png, manual-upgrade-<lang>.png,
// smart-upgrade-unchanged-<lang>.png, the two windows' message boxes,
// upgrade-question-<lang>.png and upgrade-prompt-<lang>.png, and the final
// boxes manual-ending-*-<lang>.png, with <lang> en, zh and ja, and prints
// every text wider than its control.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <fstream>

#include "app/language.h"
#include "app/text_catalogue.h"
#include "camera_simulator.h"
#include "gui/upgrade/manual_upgrade_dialog.h"
#include "gui/upgrade/smart_upgrade_page.h"
#include "gui/upgrade/upgrade_status_text.h"
#include "gui/pages/prompt_box.h"
#include "gui/upgrade/upgrade_prompt.h"
#include "support/private_network.h"
#include "support/scaled_clock.h"

namespace {

// Prints, without failing the run, each text its control cannot show whole. Unwrapped labels are
// measured against their contents width, buttons against their width less 4 (with & markers
// removed first), radio buttons against their width less 20. Wrapped log lines and labels are
// measured against their heights. For example, a button 80 pixels wide has 76 pixels of room, so a
// caption measuring 78 pixels is reported.
void ReportCutTexts(const QWidget& window, const QString& path)
{
    auto report = [&](const QWidget* control, const QString& text, int room) {
        // The width is measured in the control's own font, so a label in a bold or larger font is
        // measured as drawn.
        const int needed = control->fontMetrics().horizontalAdvance(text);
        if (needed > room)
            std::printf("%s: \"%s\" needs %d pixels, has %d\n", qPrintable(path), qPrintable(text), needed, room);
    };
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (!label->wordWrap())
            report(label, label->text(), label->contentsRect().width());
    for (const QPushButton* button : window.findChildren<QPushButton*>())
        report(button, QString(button->text()).remove(QLatin1Char('&')), button->width() - 4);
    for (const QRadioButton* radio : window.findChildren<QRadioButton*>())
        report(radio, radio->text(), radio->width() - 20);
    // Log lines wrap: each must be as tall as its wrapped text.
    for (const QListWidget* list : window.findChildren<QListWidget*>())
        for (int i = 0; i < list->count(); ++i) {
            const QRect shown = list->visualItemRect(list->item(i));
            // Lays the item's text out at the item's width with word wrap, in a box 1000 pixels
            // tall, so the result's height is what wrapping needs. A result taller than the item's
            // rectangle means its last lines are cut off.
            const QRect needed = list->fontMetrics().boundingRect(QRect(0, 0, shown.width(), 1000),
                                                                  Qt::TextWordWrap, list->item(i)->text());
            if (needed.height() > shown.height())
                std::printf("%s: log line %d needs %d pixels of height, has %d\n", qPrintable(path), i,
                            needed.height(), shown.height());
        }
    // Word-wrapped labels: the wrapped text must fit the label's height.
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (label->wordWrap() && label->heightForWidth(label->width()) > label->height())
            std::printf("%s: wrapped label needs %d pixels of height, has %d\n", qPrintable(path),
                        label->heightForWidth(label->width()), label->height());
}

// Reports cut texts on the window at its real size, then grabs it and enlarges the picture by
// zoom. A zoom of 2 turns a 400x300 grab into 800x600, and a zoom of 0 or 1 leaves it unchanged. A
// failed write prints to stderr and returns false, which makes main end with 1. A success prints
// the path and the saved pixel size.
bool Save(QWidget& window, const QString& path, int zoom)
{
    ReportCutTexts(window, path);
    QImage image = window.grab().toImage();
    if (zoom > 1)
        image = image.scaled(image.size() * zoom);
    if (!image.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s: %dx%d\n", qPrintable(path), image.width(), image.height());
    return true;
}

// Runs the event loop until pred holds or ms pass.
template <typename Pred>
bool WaitUntil(Pred pred, int ms)
{
    // Processes events while waiting and returns whether pred held before the time ran out.
    return QTest::qWaitFor(pred, ms);
}

// Shows nothing and confirms every question, so no message box appears over the windows being
// captured.
class NoPrompt final : public IPrompt {
public:
    void ShowPrompt(std::string_view, PromptIcon) override {}
    bool AskConfirm(std::string_view) override { return true; }
};

}  // namespace

int main(int argc, char** argv)
{
    std::string why;
    // The check comes before QApplication and before any simulator, so nothing is started outside
    // the private network.
    if (!vistrel::InPrivateNetwork(&why)) {
        std::fprintf(stderr, "refusing to run outside a private network namespace (%s); use scripts/netns-run\n",
                     why.c_str());
        return 1;
    }
    QApplication app(argc, argv);
    // A missing OUTPUT_DIR exits with 2, apart from the 1 that reports a failed capture or check.
    if (argc < 2) {
        std::fprintf(stderr, "usage: upgrade_gallery OUTPUT_DIR [ZOOM]\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // A ZOOM that is not a number gives 0 from atoi, which Save treats like 1.
    const int zoom = argc > 2 ? std::atoi(argv[2]) : 1;
    const std::pair<int, const char*> languages[] = {
        {LANGUAGE_ENGLISH, "en"}, {LANGUAGE_CHINESE, "zh"}, {LANGUAGE_JAPANESE, "ja"}};

    const std::string file = "/tmp/vistrel-gallery-fw.bin";
    // The temporary ofstream is closed at the end of this statement, so all 4000 bytes are on disk
    // before the manual dialog picks the file. It is removed after the last language.
    std::ofstream(file, std::ios::binary) << std::string(4000, 'x');

    bool ok = true;
    // Everything below is built anew for each language: clock, cameras, simulator and windows. No
    // state carries from one language's pictures to the next.
    for (const auto& [language, tag] : languages) {
        SetLanguage(language);
        const QString suffix = QStringLiteral("-%1.png").arg(QLatin1String(tag));
        // The simulator and the upgrade windows are both given this clock, so they see the same
        // scaled time.
        ScaledClock clock(20);
        camsim::SimCamera camera = camsim::DefaultCamera(1);
        PutFieldText(camera.record.szVersion, "48.53.210.12");
        camera.restartMs = 20000;
        camsim::SimulatorOptions options;
        // Port 0 lets the system choose free ports. The firmware port actually bound is read back
        // through FirmwarePort.
        options.port = 0;
        options.http = true;
        options.clock = &clock;
        options.firmware.enabled = true;
        options.firmware.port = 0;
        // One camera per window: the first is still restarting when the second opens.
        camsim::SimCamera second = camsim::DefaultCamera(2);
        second.restartMs = 20000;
        camsim::SimCamera third = camsim::DefaultCamera(3);
        PutFieldText(third.record.szVersion, "48.53.210.12");
        // The third camera's new version equals its current one, so it returns from its restart
        // unchanged. That is the ending the third window captures.
        third.newVersion = "48.53.210.12";
        third.restartMs = 5000;
        DeviceRecord thirdRecord = third.record;
        std::memset(thirdRecord.szPassword, 0, sizeof thirdRecord.szPassword);
        // All three cameras are served by one simulator, which is stopped at the end of this
        // language's pass.
        camsim::CameraSimulator sim({camera, second, third}, options);
        if (!sim.Start(&why)) {
            std::fprintf(stderr, "simulator: %s\n", why.c_str());
            return 1;
        }
        UpgradeEnvironment env;
        env.serverBase = "http://127.0.0.250:" + std::to_string(sim.FirmwarePort()) + "/";
        env.clock = &clock;
        env.prompt = std::make_shared<NoPrompt>();
        DeviceRecord record = camera.record;
        std::memset(record.szPassword, 0, sizeof record.szPassword);

        {
            // Each window lives in its own block and is destroyed before the next one opens.
            CDlgSmartUpgd page(nullptr, nullptr, env);
            page.SetCurrentDevice(&record);
            page.findChild<QLineEdit*>("passwordEdit")->setText(QString());
            page.show();
            // Writing ok = step && ok always evaluates the step, even after an earlier failure, so
            // every picture is still attempted. With ok first, && would skip the remaining steps.
            ok = QTest::qWaitForWindowExposed(&page) && ok;
            page.StartUpgrade();
            auto* log = page.findChild<QListWidget*>("operationLog");
            // Mid-upgrade: the restart line with a two-digit counter.
            ok = WaitUntil(
                     [&] {
                         // Only the newest log line is tested, so an earlier line cannot end the
                         // wait. The picture is taken when the last line has UserRole 36 and its
                         // text ends in 12.
                         return log->count() > 0 && log->item(log->count() - 1)->data(Qt::UserRole).toInt() == 36 &&
                                log->item(log->count() - 1)->text().endsWith(QLatin1String("12"));
                     },
                     20000) &&
                 ok;
            ok = Save(page, out.filePath(QStringLiteral("smart-upgrade") + suffix), zoom) && ok;
        }
        {
            DeviceRecord secondRecord = second.record;
            std::memset(secondRecord.szPassword, 0, sizeof secondRecord.szPassword);
            // The chooser lambda returns the prepared file instead of opening a file dialog, so
            // the openButton click selects it directly.
            CManualUpgd dialog(secondRecord, QStringLiteral("admin"), QString(), nullptr, nullptr, env,
                               [&](QWidget*) { return QString::fromStdString(file); });
            dialog.findChild<QRadioButton*>("systemRadio")->click();
            dialog.findChild<QPushButton*>("openButton")->click();
            dialog.show();
            ok = QTest::qWaitForWindowExposed(&dialog) && ok;
            dialog.findChild<QPushButton*>("upgradeButton")->click();
            auto* status = dialog.findChild<QLabel*>("statusLabel");
            const bool reached = WaitUntil([&] { return status->text().endsWith(QLatin1String("12")); }, 20000);
            // On a timeout the status text is printed, so the log shows which state the dialog
            // stopped in.
            if (!reached)
                std::fprintf(stderr, "status line never reached its twelfth second: \"%s\"\n", qPrintable(status->text()));
            ok = reached && ok;
            ok = Save(dialog, out.filePath(QStringLiteral("manual-upgrade") + suffix), zoom) && ok;
        }
        {
            // The ending of a camera that came back with its old version.
            CDlgSmartUpgd page(nullptr, nullptr, env);
            page.SetCurrentDevice(&thirdRecord);
            page.findChild<QLineEdit*>("passwordEdit")->setText(QString());
            page.show();
            ok = QTest::qWaitForWindowExposed(&page) && ok;
            page.StartUpgrade();
            // Waits for the whole job to end, then captures the page with its closing log.
            ok = WaitUntil([&] { return !page.IsBusy(); }, 20000) && ok;
            ok = Save(page, out.filePath(QStringLiteral("smart-upgrade-unchanged") + suffix), zoom) && ok;
        }
        // The final boxes of outcomes that carry a version or a server's status.
        const std::pair<int, const char*> endings[] = {{UPGD_ST_SAME_VERSION, "same-version"},
                                                       {CGI_RET_HTTP_STATUS, "http-status"},
                                                       {CGI_RET_NO_VERSION, "no-version"}};
        for (const auto& [status, name] : endings) {
            // Each ending's text is built directly from sample values and shown in a prompt box,
            // without running an upgrade.
            const QString text =
                UpgradeStatusText(UpgradeWindow::Manual, status, 1, "48.53.210.12", "", "404 Not Found");
            // The unique_ptr destroys the box at the end of each pass, before the next ending's
            // box opens.
            const std::unique_ptr<QMessageBox> box =
                MakePromptBox(nullptr, QMessageBox::Information, text.toStdString(), QMessageBox::Ok);
            box->show();
            ok = QTest::qWaitForWindowExposed(box.get()) && ok;
            ok = Save(*box, out.filePath(QStringLiteral("manual-ending-%1").arg(QLatin1String(name)) + suffix), zoom) &&
                 ok;
        }
        {
            // The desktop's boxes of both windows: the question before an
            // upgrade to the same version, and a refusal.
            UpgradeMessageBox boxes;
            // The capture is scheduled before each call, because the call is expected to show a
            // modal box. 100 ms later the timer saves the active modal widget and closes it. If no
            // modal widget is up by then, ok becomes false.
            auto saveBox = [&](const QString& name) {
                // name is copied into the timer's lambda because that lambda outlives this call of
                // saveBox. ok, out, zoom and suffix are captured by reference and stay alive in
                // main.
                QTimer::singleShot(100, [&, name] {
                    QWidget* box = QApplication::activeModalWidget();
                    if (!box) {
                        ok = false;
                        return;
                    }
                    ok = Save(*box, out.filePath(name + suffix), zoom) && ok;
                    box->close();
                });
            };
            saveBox(QStringLiteral("upgrade-question"));
            boxes.AskConfirm(text(89));
            saveBox(QStringLiteral("upgrade-prompt"));
            boxes.ShowPrompt(text(67));
        }
        // Stopping the simulator here frees its ports before the next language starts its own.
        sim.Stop();
    }
    // The shared firmware file is removed once. The exit code is 1 if any exposure, wait or save
    // failed.
    std::remove(file.c_str());
    return ok ? 0 : 1;
}
