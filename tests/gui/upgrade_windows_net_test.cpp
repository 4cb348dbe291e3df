// SPDX-License-Identifier: GPL-3.0-or-later
// The Smart Upgrade page and the manual upgrade dialog against simulated
// cameras and a firmware-information server, on a clock 50 times faster than
// real time: the logs and status lines of whole runs, the endings, a DHCP
// camera followed to its new address, and every way of leaving while a job,
// a question or a final box is open.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QRegularExpression>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <utility>

#include "app/language.h"
#include "app/text_catalogue.h"
#include "camera_simulator.h"
#include "gui/upgrade/manual_upgrade_dialog.h"
#include "gui/upgrade/smart_upgrade_page.h"
#include "res/string_table.h"
#include "support/scaled_clock.h"
#include "private_network_qt_main.h"

namespace {

// Passed to ScaledClock in init. At this scale, a camera's 10000 ms restart passes in about 200 ms
// of real time.
constexpr uint32_t kScale = 50;
// The version every simulated camera reports before an upgrade. kNextVersion is what the log shows
// as the latest version, and what camera 2 reports in the DHCP test.
const char* const kVersion = "48.53.210.12";
const char* const kNextVersion = "48.53.210.13";

// Same conversion as in the status text test. It follows the language set at the time of the call.
QString Catalogue(int index)
{
    const std::string_view found = text(index);
    return QString::fromUtf8(found.data(), static_cast<qsizetype>(found.size()));
}

// Answers the windows' boxes as scripted and remembers what they said.
class ScriptedPrompt final : public IPrompt {
public:
    // The message is recorded before onShow runs, so a hook already finds it in `shown`.
    void ShowPrompt(std::string_view message, PromptIcon) override
    {
        shown << QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
        if (onShow)
            onShow();
    }
    // onAsk runs while the window is still inside this call, before the scripted answer is
    // returned. smartPageLeftWhileBusy uses this to delete the page with its box open.
    bool AskConfirm(std::string_view message) override
    {
        asked << QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
        if (onAsk)
            onAsk();
        return answer;
    }
    QStringList shown;
    QStringList asked;
    // With the default true, every question is confirmed unless a test sets otherwise.
    bool answer = true;
    // Empty unless a test sets it. Both are checked before the call, because calling an empty
    // std::function throws.
    std::function<void()> onShow;
    std::function<void()> onAsk;
};

// Two simulated cameras (127.0.1.1 and 127.0.1.2) and the firmware server.
class Simulator {
public:
    // Both cameras start from DefaultCamera with kVersion and a 10000 ms restart. `setup` is
    // applied to camera 1 only, and before Start, so a test can make it slow or never restart.
    // Camera 2 is changed later through Change. A failed Start only logs a warning; each test
    // checks Started().
    explicit Simulator(IClock& clock, camsim::FirmwareServerOptions firmware = {},
                       std::function<void(camsim::SimCamera&)> setup = {})
    {
        std::vector<camsim::SimCamera> cameras;
        for (size_t k = 1; k <= 2; ++k) {
            camsim::SimCamera camera = camsim::DefaultCamera(k);
            PutFieldText(camera.record.szVersion, kVersion);
            camera.restartMs = 10000;
            if (k == 1 && setup)
                setup(camera);
            cameras.push_back(camera);
        }
        camsim::SimulatorOptions options;
        // Port 0 leaves the choice of port to the system. FirmwareBase reads back the port the
        // firmware server actually got.
        options.port = 0;
        options.http = true;
        options.clock = &clock;
        // Any documents or latest version the caller set are kept; only these three fields are
        // overridden.
        firmware.enabled = true;
        firmware.address = "127.0.0.250";
        firmware.port = 0;
        options.firmware = firmware;
        m_sim = std::make_unique<camsim::CameraSimulator>(std::move(cameras), options);
        std::string why;
        m_started = m_sim->Start(&why);
        if (!m_started)
            qWarning("simulator: %s", why.c_str());
    }
    // Tests declare the Simulator before the window, so the window and its job are destroyed
    // before the simulator stops.
    ~Simulator() { m_sim->Stop(); }
    bool Started() const { return m_started; }
    std::string FirmwareBase() const { return "http://127.0.0.250:" + std::to_string(m_sim->FirmwarePort()) + "/"; }
    // k is 1-based, like the camera numbers in the tests. The camera is returned by value, as a
    // snapshot of its counters and uploads at that moment.
    camsim::SimCamera Camera(size_t k) { return m_sim->Cameras().Get(k - 1); }
    template <typename Fn>
    void Change(size_t k, Fn&& fn)
    {
        // Runs fn on the 1-based camera k through the simulator's Locked accessor, so a running
        // simulator can be changed between steps.
        m_sim->Cameras().Locked([&](std::vector<camsim::SimCamera>& cameras) { fn(cameras[k - 1]); });
    }

private:
    std::unique_ptr<camsim::CameraSimulator> m_sim;
    bool m_started = false;
};

DeviceRecord CameraRecord(const char* ip, uint8_t dhcp = 0)
{
    DeviceRecord r = camsim::DefaultCamera(1).record;
    PutFieldText(r.szIP, ip);
    PutFieldText(r.szVersion, kVersion);
    std::memset(r.szAccount, 0, sizeof r.szAccount);
    std::memset(r.szPassword, 0, sizeof r.szPassword);
    r.byDhcp = dhcp;
    return r;
}

// Each log item keeps its status in Qt::UserRole. The whole-run test expects -1 on the first line.
QList<int> LogStatuses(const QListWidget& log)
{
    QList<int> statuses;
    for (int i = 0; i < log.count(); ++i)
        statuses << log.item(i)->data(Qt::UserRole).toInt();
    return statuses;
}

// Returns the first item with that status, or an empty QString if there is none yet. The watch
// timers take an empty result to mean the line has not appeared.
QString LineText(const QListWidget& log, int status)
{
    for (int i = 0; i < log.count(); ++i)
        if (log.item(i)->data(Qt::UserRole).toInt() == status)
            return log.item(i)->text();
    return QString();
}

// The text after the time stamp "yyyy-MM-dd HH:mm:ss: ".
QString WithoutStamp(const QString& line)
{
    // The stamp is 21 characters: a 10-character date, a space, an 8-character time and ": ".
    return line.mid(21);
}

long long MsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// A firmware file removed with the object.
class FirmwareFile {
public:
    // mkstemps with a suffix length of 4 keeps ".bin" at the end of the generated name. The file
    // holds `size` copies of one byte.
    explicit FirmwareFile(size_t size)
    {
        char name[] = "/tmp/vistrel-fw-XXXXXX.bin";
        const int fd = mkstemps(name, 4);
        m_path = name;
        std::string bytes(size, '\x5a');
        if (fd >= 0) {
            if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
                qWarning("short write");
            close(fd);
        }
    }
    ~FirmwareFile() { std::remove(m_path.c_str()); }
    QString Path() const { return QString::fromStdString(m_path); }

private:
    std::string m_path;
};

}  // namespace

class UpgradeWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void smartUpgradeLogsTheWholeRun();
    void smartEndings_data();
    void smartEndings();
    void equalVersionsAskOnTheInterfaceThread_data();
    void equalVersionsAskOnTheInterfaceThread();
    void dhcpCameraIsFollowedToItsNewAddress();
    void anotherCameraSelectedDuringAnUpgradeKeepsTheJob();
    void smartPageLeftWhileBusy_data();
    void smartPageLeftWhileBusy();
    void overlongAccountIsRefusedInTheLog();
    void manualUploadPutsThePathInItsField_data();
    void manualUploadPutsThePathInItsField();
    void manualEmptyPathIsRefused_data();
    void manualEmptyPathIsRefused();
    void manualExitDuringTheUploadCancels_data();
    void manualExitDuringTheUploadCancels();
    void manualClosedWhileTheFinalBoxIsOpen();
    void manualEnterAndEscDoNothing();
    void manualEndings_data();
    void manualEndings();
    void boxesSpeakTheInterfaceLanguage_data();
    void boxesSpeakTheInterfaceLanguage();

private:
    // Each window gets the simulator's firmware server, the scaled clock and the scripted prompt.
    // boxesSpeakTheInterfaceLanguage clears `prompt` afterwards so that the desktop's message
    // boxes appear.
    UpgradeEnvironment Environment(const Simulator& sim)
    {
        UpgradeEnvironment env;
        env.serverBase = sim.FirmwareBase();
        env.clock = m_clock.get();
        env.prompt = m_prompt;
        return env;
    }
    std::unique_ptr<ScaledClock> m_clock;
    std::shared_ptr<ScriptedPrompt> m_prompt;
};

// A new clock and prompt for every test function, so hooks, answers and recorded messages never
// carry over.
void UpgradeWindowsTest::init()
{
    m_clock = std::make_unique<ScaledClock>(kScale);
    m_prompt = std::make_shared<ScriptedPrompt>();
}

void UpgradeWindowsTest::cleanup()
{
    SetLanguage(LANGUAGE_ENGLISH);
}

void UpgradeWindowsTest::smartUpgradeLogsTheWholeRun()
{
    // Replies that take a while keep the download request's status on screen
    // for a few ticks, as a real camera's 50-second request does.
    Simulator sim(*m_clock, {}, [](camsim::SimCamera& camera) {
        camera.httpMisbehave = camsim::HttpMisbehaviour::Slow;
        camera.slowMs = 150;
    });
    QVERIFY(sim.Started());
    CDlgSmartUpgd page(nullptr, nullptr, Environment(sim));
    auto* button = page.findChild<QPushButton*>("upgradeButton");
    auto* log = page.findChild<QListWidget*>("operationLog");
    // The button stays off until a camera is chosen.
    QVERIFY(!button->isEnabled());
    const DeviceRecord camera = CameraRecord("127.0.1.1");
    page.SetCurrentDevice(&camera);
    QVERIFY(button->isEnabled());
    // CameraRecord zeroed the account and password, yet the fields show these values once the
    // camera is set.
    QCOMPARE(page.findChild<QLineEdit*>("accountEdit")->text(), QStringLiteral("admin"));
    QCOMPARE(page.findChild<QLineEdit*>("passwordEdit")->text(), QStringLiteral("413627"));
    page.findChild<QLineEdit*>("passwordEdit")->setText(QString());  // the simulator's password

    // The spy is attached before the click so the upgradeEnded signal cannot be missed.
    QSignalSpy ended(&page, &CDlgSmartUpgd::upgradeEnded);
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!button->isEnabled());
    // Counters seen rising in place on the download and restart lines.
    QList<int> sendingCounts;
    QList<int> restartCounts;
    QTimer watch;
    // Reads the counter that follows the catalogue text on each line. For example,
    // "<stamp><Catalogue(72)>12" yields 12 after WithoutStamp and mid(). toInt gives 0 for a
    // non-numeric rest.
    connect(&watch, &QTimer::timeout, [&] {
        const QString sending = LineText(*log, UPGD_ST_SYSFW_SENDING);
        if (!sending.isEmpty())
            sendingCounts << WithoutStamp(sending).mid(Catalogue(72).size()).toInt();
        const QString line = LineText(*log, UPGD_ST_SYSFW_REBOOTING);
        if (!line.isEmpty())
            restartCounts << WithoutStamp(line).mid(Catalogue(73).size()).toInt();
    });
    watch.start(5);
    // Up to 30 s of real time; the scaled clock makes the actual run much shorter.
    QVERIFY(ended.wait(30000));
    watch.stop();
    QCOMPARE(ended.at(0).at(0).toInt(), UPGD_ST_DONE);
    // The exact order, with each status appearing once. The download and restart counters
    // therefore update their lines in place rather than adding new lines, which is what the watch
    // reads.
    QCOMPARE(LogStatuses(*log), (QList<int>{-1, 10, 29, 31, 35, 36, 38}));
    QCOMPARE(WithoutStamp(log->item(0)->text()), Catalogue(87));
    QCOMPARE(WithoutStamp(log->item(1)->text()), Catalogue(83));
    QCOMPARE(WithoutStamp(log->item(2)->text()), Catalogue(84) + " " + kVersion);
    QCOMPARE(WithoutStamp(log->item(3)->text()), Catalogue(85) + " " + kNextVersion);
    QVERIFY(WithoutStamp(log->item(4)->text()).startsWith(Catalogue(72)));
    QVERIFY(WithoutStamp(log->item(5)->text()).startsWith(Catalogue(73)));
    QCOMPARE(WithoutStamp(log->item(6)->text()), Catalogue(75));
    // The stamp format is checked on the first line. WithoutStamp's fixed 21 characters depend on
    // it.
    QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d: ").match(log->item(0)->text()).hasMatch());
    // More than two samples, with the last higher than the first, shows the download counter
    // rising while the run was watched.
    QVERIFY(sendingCounts.size() > 2);
    QVERIFY(sendingCounts.last() > sendingCounts.first());
    QVERIFY(restartCounts.size() > 2);
    QVERIFY(restartCounts.last() > 30);  // the 45 s wait, one count a second
    for (int i = 1; i < restartCounts.size(); ++i)
        QVERIFY(restartCounts[i] >= restartCounts[i - 1]);
    // At the end the button is back, the page is idle, and no question was asked, since the two
    // versions differ.
    QVERIFY(button->isEnabled());
    QVERIFY(!page.IsBusy());
    QVERIFY(m_prompt->asked.isEmpty());
}

void UpgradeWindowsTest::smartEndings_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("document");  // empty: the built one
    QTest::addColumn<QString>("comesBack"); // empty: the next version
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    // A wrong password against a camera that expects an empty one.
    QTest::newRow("wrong account") << "127.0.1.1" << "nope" << "" << "" << int(CGI_RET_AUTH_FAILED) << Catalogue(23);
    QTest::newRow("unreachable") << "127.0.1.9" << "" << "" << "" << int(CGI_RET_CONNECT_FAILED) << Catalogue(68);
    // The firmware server answers kVersion with the text "no document" instead of its built
    // document.
    QTest::newRow("server failure") << "127.0.1.1" << "" << "no document" << "" << int(UPGD_ST_SERVER_FAILED)
                                    << Catalogue(86);
    // The camera comes back from its restart still reporting kVersion.
    QTest::newRow("old version back") << "127.0.1.1" << "" << "" << kVersion << int(UPGD_ST_VERSION_UNCHANGED)
                                      << Catalogue(TEXT_VERSION_UNCHANGED) + " " + kVersion;
}

void UpgradeWindowsTest::smartEndings()
{
    QFETCH(QString, host);
    QFETCH(QString, password);
    QFETCH(QString, document);
    QFETCH(QString, comesBack);
    QFETCH(int, status);
    QFETCH(QString, text);
    camsim::FirmwareServerOptions firmware;
    // Only a non-empty document replaces the one the server builds.
    if (!document.isEmpty())
        firmware.documents[kVersion] = document.toStdString();
    // An empty comesBack leaves newVersion empty, which the column comment takes to mean the next
    // version.
    Simulator sim(*m_clock, firmware, [&](camsim::SimCamera& camera) { camera.newVersion = comesBack.toStdString(); });
    QVERIFY(sim.Started());
    CDlgSmartUpgd page(nullptr, nullptr, Environment(sim));
    const DeviceRecord camera = CameraRecord(host.toUtf8().constData());
    page.SetCurrentDevice(&camera);
    page.findChild<QLineEdit*>("passwordEdit")->setText(password);
    QSignalSpy ended(&page, &CDlgSmartUpgd::upgradeEnded);
    page.StartUpgrade();
    QVERIFY(ended.wait(30000));
    auto* log = page.findChild<QListWidget*>("operationLog");
    // Only the last line is checked: the ending's status and its full text.
    QCOMPARE(LogStatuses(*log).last(), status);
    QCOMPARE(WithoutStamp(log->item(log->count() - 1)->text()), text);
    QVERIFY(page.findChild<QPushButton*>("upgradeButton")->isEnabled());
}

void UpgradeWindowsTest::equalVersionsAskOnTheInterfaceThread_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("status");
    QTest::newRow("Cancel") << false << int(UPGD_ST_CANCELLED);
    // Re-flashing the version the camera has is not an upgrade.
    QTest::newRow("OK") << true << int(UPGD_ST_SAME_VERSION);
}

// The server offers kVersion as latest, and the camera would return with kVersion, so the page
// meets equal versions and must ask. The hook records whether AskConfirm ran on the application's
// main thread.
void UpgradeWindowsTest::equalVersionsAskOnTheInterfaceThread()
{
    QFETCH(bool, answer);
    QFETCH(int, status);
    camsim::FirmwareServerOptions firmware;
    firmware.latest = kVersion;
    Simulator sim(*m_clock, firmware, [](camsim::SimCamera& camera) { camera.newVersion = kVersion; });
    QVERIFY(sim.Started());
    CDlgSmartUpgd page(nullptr, nullptr, Environment(sim));
    const DeviceRecord camera = CameraRecord("127.0.1.1");
    page.SetCurrentDevice(&camera);
    page.findChild<QLineEdit*>("passwordEdit")->setText(QString());
    bool onGuiThread = false;
    m_prompt->answer = answer;
    m_prompt->onAsk = [&] { onGuiThread = QThread::currentThread() == qApp->thread(); };
    QSignalSpy ended(&page, &CDlgSmartUpgd::upgradeEnded);
    page.StartUpgrade();
    QVERIFY(ended.wait(30000));
    // Exactly one question, with Catalogue(89), whichever answer is given.
    QCOMPARE(m_prompt->asked, QStringList{Catalogue(89)});
    QVERIFY(onGuiThread);
    auto* log = page.findChild<QListWidget*>("operationLog");
    QCOMPARE(LogStatuses(*log).last(), status);
    // Only Cancel ends with a fixed text, Catalogue(88). The OK path is checked by its status
    // alone.
    if (!answer)
        QCOMPARE(WithoutStamp(log->item(log->count() - 1)->text()), Catalogue(88));
    QVERIFY(page.findChild<QPushButton*>("upgradeButton")->isEnabled());
}

void UpgradeWindowsTest::dhcpCameraIsFollowedToItsNewAddress()
{
    // Camera 1 never comes back where it was; the table lists it (its MAC)
    // at camera 2's address, which answers with the new version.
    Simulator sim(*m_clock, {}, [](camsim::SimCamera& camera) { camera.restartMs = camsim::RESTART_NEVER; });
    QVERIFY(sim.Started());
    sim.Change(2, [](camsim::SimCamera& camera) { PutFieldText(camera.record.szVersion, kNextVersion); });
    const DeviceRecord camera = CameraRecord("127.0.1.1", 1);
    bool restarted = false;
    std::vector<std::string> askedMacs;
    CDlgSmartUpgd page(
        [&](const uint8_t mac[6]) -> std::optional<DeviceRecord> {
            askedMacs.push_back(MacText([&] {
                DeviceRecord r = ClearedRecord();
                std::memcpy(r.byMac, mac, 6);
                return r;
            }()));
            if (!restarted)
                return camera;
            DeviceRecord moved = camera;
            PutFieldText(moved.szIP, "127.0.1.2");
            return moved;
        },
        nullptr, Environment(sim));
    page.SetCurrentDevice(&camera);
    page.findChild<QLineEdit*>("passwordEdit")->setText(QString());
    auto* log = page.findChild<QListWidget*>("operationLog");
    QSignalSpy ended(&page, &CDlgSmartUpgd::upgradeEnded);
    page.StartUpgrade();
    // `restarted` flips only once the restart line is logged, so lookups before the restart still
    // find the camera at its old address.
    QTRY_VERIFY_WITH_TIMEOUT(LogStatuses(*log).contains(UPGD_ST_SYSFW_REBOOTING), 30000);
    restarted = true;
    QVERIFY(ended.wait(30000));
    QCOMPARE(ended.at(0).at(0).toInt(), UPGD_ST_DONE);
    // The engine's host shows that the job itself moved to the new address.
    QCOMPARE(std::string(ConnText(page.EngineConnInfo().szHost)), std::string("127.0.1.2"));
    QVERIFY(!askedMacs.empty());
    QCOMPARE(askedMacs.front(), MacText(camera));
}

void UpgradeWindowsTest::anotherCameraSelectedDuringAnUpgradeKeepsTheJob()
{
    Simulator sim(*m_clock);
    QVERIFY(sim.Started());
    CDlgSmartUpgd page(nullptr, nullptr, Environment(sim));
    const DeviceRecord camera = CameraRecord("127.0.1.1");
    const DeviceRecord other = CameraRecord("127.0.1.2");
    page.SetCurrentDevice(&camera);
    page.findChild<QLineEdit*>("passwordEdit")->setText(QString());
    QSignalSpy ended(&page, &CDlgSmartUpgd::upgradeEnded);
    page.StartUpgrade();
    // Selecting another camera, or none, while the job runs must keep the button off and leave the
    // job on camera 1.
    page.SetCurrentDevice(&other);
    QVERIFY(!page.findChild<QPushButton*>("upgradeButton")->isEnabled());
    page.SetCurrentDevice(nullptr);
    QVERIFY(!page.findChild<QPushButton*>("upgradeButton")->isEnabled());
    QVERIFY(ended.wait(30000));
    QCOMPARE(ended.at(0).at(0).toInt(), UPGD_ST_DONE);
    // One download on camera 1 and none on camera 2 prove the job never switched cameras.
    QCOMPARE(sim.Camera(1).downloads.size(), size_t(1));
    QVERIFY(sim.Camera(2).downloads.empty());
    // No camera selected any more: the button stays off after the end.
    QVERIFY(!page.findChild<QPushButton*>("upgradeButton")->isEnabled());
}

void UpgradeWindowsTest::smartPageLeftWhileBusy_data()
{
    QTest::addColumn<int>("when");  // the status at which the page goes, or 0: while the box is open
    QTest::newRow("while a status request waits for its reply") << int(UPGD_ST_BEGIN);
    QTest::newRow("during the restart wait") << int(UPGD_ST_SYSFW_REBOOTING);
    QTest::newRow("while the confirmation box is open") << 0;
}

// Closing the program destroys the page: the stop must not wait for this
// thread, whatever the job is doing.
void UpgradeWindowsTest::smartPageLeftWhileBusy()
{
    QFETCH(int, when);
    camsim::FirmwareServerOptions firmware;
    if (when == 0)
        firmware.latest = kVersion;
    // Camera 1 never restarts, so the restart wait cannot end by itself and the page is still busy
    // when it is deleted.
    Simulator sim(*m_clock, firmware, [](camsim::SimCamera& camera) { camera.restartMs = camsim::RESTART_NEVER; });
    QVERIFY(sim.Started());
    // Replies 20000 ms late keep the first status request waiting while the page goes.
    if (when == UPGD_ST_BEGIN)
        sim.Change(1, [](camsim::SimCamera& camera) {
            camera.httpMisbehave = camsim::HttpMisbehaviour::Slow;
            camera.slowMs = 20000;
        });
    // Created on the heap so that it can be deleted mid-job. The QPointer shows when the deletion
    // has happened in the box case.
    auto* page = new CDlgSmartUpgd(nullptr, nullptr, Environment(sim));
    QPointer<CDlgSmartUpgd> alive(page);
    const DeviceRecord camera = CameraRecord("127.0.1.1");
    page->SetCurrentDevice(&camera);
    page->findChild<QLineEdit*>("passwordEdit")->setText(QString());
    long long ms = -1;
    if (when == 0) {
        // The box is open (inside AskConfirm) when the page goes.
        m_prompt->onAsk = [&] {
            const auto start = std::chrono::steady_clock::now();
            // The page is deleted from inside its own AskConfirm call, while its confirmation is
            // still pending.
            delete page;
            ms = MsSince(start);
        };
        page->StartUpgrade();
        QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), 30000);
    } else {
        page->StartUpgrade();
        auto* log = page->findChild<QListWidget*>("operationLog");
        // Waits until the chosen status is logged, so the deletion falls in that phase.
        QTRY_VERIFY_WITH_TIMEOUT(LogStatuses(*log).contains(when), 30000);
        const auto start = std::chrono::steady_clock::now();
        delete page;
        ms = MsSince(start);
    }
    std::printf("smart page destroyed (%s): %lld ms\n", QTest::currentDataTag(), ms);
    // ms starts at -1, so ms >= 0 proves the deletion actually ran. Under 2000 ms of real time is
    // the bound for a stop that must not wait for the job.
    QVERIFY(ms >= 0 && ms < 2000);
}

void UpgradeWindowsTest::overlongAccountIsRefusedInTheLog()
{
    Simulator sim(*m_clock);
    QVERIFY(sim.Started());
    CDlgSmartUpgd page(nullptr, nullptr, Environment(sim));
    const DeviceRecord camera = CameraRecord("127.0.1.1");
    page.SetCurrentDevice(&camera);
    // 64 characters. The page must refuse this before contacting the camera.
    page.findChild<QLineEdit*>("accountEdit")->setText(QString(64, QLatin1Char('a')));
    page.StartUpgrade();
    // The refusal is immediate: StartUpgrade has returned without starting a job, and the camera
    // received no status request.
    QVERIFY(!page.IsBusy());
    auto* log = page.findChild<QListWidget*>("operationLog");
    QCOMPARE(log->count(), 1);
    QCOMPARE(WithoutStamp(log->item(0)->text()), Catalogue(TEXT_CONNECTION_TOO_LONG));
    QVERIFY(page.findChild<QPushButton*>("upgradeButton")->isEnabled());
    QCOMPARE(sim.Camera(1).statusRequests, uint64_t(0));
}

void UpgradeWindowsTest::manualUploadPutsThePathInItsField_data()
{
    QTest::addColumn<bool>("system");
    QTest::newRow("web UI") << false;
    QTest::newRow("system") << true;
}

void UpgradeWindowsTest::manualUploadPutsThePathInItsField()
{
    QFETCH(bool, system);
    Simulator sim(*m_clock);
    QVERIFY(sim.Started());
    FirmwareFile file(6000);
    // Arguments: the camera record, the account, an empty password, two null arguments, the
    // environment, and a chooser called with a widget. The chooser stands in for the open button's
    // file dialog and returns the path to use.
    CManualUpgd dialog(CameraRecord("127.0.1.1"), QStringLiteral("admin"), QString(), nullptr, nullptr,
                       Environment(sim), [&](QWidget*) { return file.Path(); });
    // Without this click the dialog uploads a web UI file.
    if (system)
        dialog.findChild<QRadioButton*>("systemRadio")->click();
    QTest::mouseClick(dialog.findChild<QPushButton*>("openButton"), Qt::LeftButton);
    QCOMPARE(dialog.findChild<QLineEdit*>("pathEdit")->text(), file.Path());
    QStringList statusLines;
    QTimer watch;
    // Samples the status label every 2 ms and keeps only changes, so each in-place counter value
    // is recorded once.
    connect(&watch, &QTimer::timeout, [&] {
        const QString line = dialog.findChild<QLabel*>("statusLabel")->text();
        if (statusLines.isEmpty() || statusLines.last() != line)
            statusLines << line;
    });
    watch.start(2);
    // exec() blocks in its own event loop, so the click is queued to run once that loop starts.
    QTimer::singleShot(0, dialog.findChild<QPushButton*>("upgradeButton"), &QPushButton::click);
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    watch.stop();
    const UpgradeTaskInfo task = dialog.TaskInfo();
    const std::string path = file.Path().toStdString();
    // The path goes into the field matching the chosen kind; the other field stays empty.
    QCOMPARE(std::string(ConnText(system ? task.szSystemFile : task.szWebUiFile)), path);
    QCOMPARE(std::string(ConnText(system ? task.szWebUiFile : task.szSystemFile)), std::string());
    QCOMPARE(m_prompt->shown, QStringList{Catalogue(75)});
    const camsim::SimCamera camera = sim.Camera(1);
    QCOMPARE(camera.uploads.size(), size_t(1));
    // The chosen kind decides which CGI receives the single upload.
    QCOMPARE(camera.uploads[0].cgi, std::string(system ? "upgrade_firmware.cgi" : "upgrade_htmls.cgi"));
    // The restart line counts up from 1.
    const QString restarting = Catalogue(system ? 73 : 70);
    QStringList counted;
    for (const QString& line : statusLines)
        if (line.startsWith(restarting))
            counted << line.mid(restarting.size());
    QVERIFY(counted.size() > 2);
    // The first restart count seen is "1", so counting starts at one rather than zero.
    QCOMPARE(counted.first(), QStringLiteral("1"));
}

void UpgradeWindowsTest::manualEmptyPathIsRefused_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::newRow("nothing chosen") << QString();
    // Blanks alone count as no path.
    QTest::newRow("blanks only") << QStringLiteral("   ");
}

void UpgradeWindowsTest::manualEmptyPathIsRefused()
{
    QFETCH(QString, chosen);
    Simulator sim(*m_clock);
    QVERIFY(sim.Started());
    CManualUpgd dialog(CameraRecord("127.0.1.1"), QStringLiteral("admin"), QString(), nullptr, nullptr,
                       Environment(sim), [&](QWidget*) { return chosen; });
    dialog.findChild<QRadioButton*>("systemRadio")->click();
    dialog.findChild<QPushButton*>("openButton")->click();
    // Called outside exec: the refusal happens within the click itself.
    dialog.findChild<QPushButton*>("upgradeButton")->click();
    // The only box is Catalogue(67). Afterwards the radio choice is kept, the status stays empty,
    // no worker runs and the camera got no request.
    QCOMPARE(m_prompt->shown, QStringList{Catalogue(67)});
    QVERIFY(dialog.findChild<QPushButton*>("upgradeButton")->isEnabled());
    QVERIFY(dialog.findChild<QRadioButton*>("systemRadio")->isChecked());
    QVERIFY(dialog.findChild<QLabel*>("statusLabel")->text().isEmpty());
    QVERIFY(!dialog.IsWorkerRunning());
    QCOMPARE(sim.Camera(1).statusRequests, uint64_t(0));
}

void UpgradeWindowsTest::manualExitDuringTheUploadCancels_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("Exit") << false;
    QTest::newRow("close box") << true;
}

// Exit or the close box while the file is on its way: the upload is cut,
// the worker joined, and the dialog ends rejected without a box.
void UpgradeWindowsTest::manualExitDuringTheUploadCancels()
{
    QFETCH(bool, closeBox);
    // Every reply leaves 3 s late, so the upload's status lasts a while.
    Simulator sim(*m_clock, {}, [](camsim::SimCamera& camera) {
        camera.httpMisbehave = camsim::HttpMisbehaviour::Slow;
        camera.slowMs = 3000;
    });
    QVERIFY(sim.Started());
    FirmwareFile file(6000);
    CManualUpgd dialog(CameraRecord("127.0.1.1"), QStringLiteral("admin"), QString(), nullptr, nullptr,
                       Environment(sim), [&](QWidget*) { return file.Path(); });
    dialog.findChild<QRadioButton*>("systemRadio")->click();
    dialog.findChild<QPushButton*>("openButton")->click();
    auto* status = dialog.findChild<QLabel*>("statusLabel");
    long long ms = -1;
    QTimer watch;
    // Fires once, with `ms` as the guard, after the status shows Catalogue(72) and the camera has
    // recorded the upload, so the dialog is left while the camera's answer is awaited.
    connect(&watch, &QTimer::timeout, [&] {
        // Leave once the file is at the camera and its answer is awaited.
        if (!status->text().startsWith(Catalogue(72)) || ms >= 0 || sim.Camera(1).uploads.empty())
            return;
        const auto start = std::chrono::steady_clock::now();
        if (closeBox)
            dialog.close();
        else
            dialog.findChild<QPushButton*>("exitButton")->click();
        ms = MsSince(start);
    });
    watch.start(5);
    QTimer::singleShot(0, dialog.findChild<QPushButton*>("upgradeButton"), &QPushButton::click);
    // Leaving during the upload rejects the dialog, joins the worker and shows no box.
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    watch.stop();
    std::printf("manual dialog left during the upload (%s): %lld ms\n", QTest::currentDataTag(), ms);
    QVERIFY(ms >= 0 && ms < 2000);
    QVERIFY(!dialog.IsWorkerRunning());
    QVERIFY(m_prompt->shown.isEmpty());
    // The file went out; the wait for the camera's answer was cut.
    QCOMPARE(sim.Camera(1).uploads.size(), size_t(1));
}

// The dialog is closed (the program ends) while its final box is open.
void UpgradeWindowsTest::manualClosedWhileTheFinalBoxIsOpen()
{
    Simulator sim(*m_clock);
    QVERIFY(sim.Started());
    FirmwareFile file(3000);
    CManualUpgd dialog(CameraRecord("127.0.1.9"), QStringLiteral("admin"), QString(), nullptr, nullptr,
                       Environment(sim), [&](QWidget*) { return file.Path(); });
    dialog.findChild<QPushButton*>("openButton")->click();
    m_prompt->onShow = [&] { dialog.reject(); };
    QTimer::singleShot(0, dialog.findChild<QPushButton*>("upgradeButton"), &QPushButton::click);
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QCOMPARE(m_prompt->shown, QStringList{Catalogue(68)});
    // Rejecting from inside ShowPrompt still ends exec() rejected, with the worker no longer
    // running.
    QVERIFY(!dialog.IsWorkerRunning());
}

void UpgradeWindowsTest::manualEnterAndEscDoNothing()
{
    Simulator sim(*m_clock);
    QVERIFY(sim.Started());
    CManualUpgd dialog(CameraRecord("127.0.1.1"), QStringLiteral("admin"), QString(), nullptr, nullptr,
                       Environment(sim), [](QWidget*) { return QString(); });
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Return, Enter and Escape on each of these five widgets. The chooser returns an empty path,
    // so a triggered upgrade would have shown the empty-path box, and an empty `shown` rules that
    // out.
    for (const char* name : {"upgradeButton", "exitButton", "webUiRadio", "pathEdit", "openButton"}) {
        auto* widget = dialog.findChild<QWidget*>(name);
        widget->setFocus();
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
            QTest::keyClick(widget, key);
    }
    QVERIFY(dialog.isVisible());
    // The dialog is still visible and its result is still 0: none of the keys accepted or rejected
    // it.
    QCOMPARE(dialog.result(), 0);
    QVERIFY(m_prompt->shown.isEmpty());
}

void UpgradeWindowsTest::manualEndings_data()
{
    QTest::addColumn<QString>("comesBack");  // empty: the next version; or a camera key
    QTest::addColumn<QString>("text");        // of the final box
    QTest::newRow("new version") << "" << Catalogue(75);
    // The file's version is unknown to the program: taking the same one again
    // is its own outcome, not a failure and not an upgrade.
    QTest::newRow("same version") << kVersion << Catalogue(TEXT_SAME_VERSION).replace("%s", kVersion);
    // The web server's error page, and a status without a version, are never the camera's answer.
    QTest::newRow("error page") << "httpstatus=404" << Catalogue(TEXT_HTTP_STATUS).replace("%s", "404 Not Found");
    // "httpstatus=404" and "sysver=no" are keys that manualEndings turns into camera settings
    // rather than versions.
    QTest::newRow("no version") << "sysver=no" << Catalogue(TEXT_NO_VERSION);
}

void UpgradeWindowsTest::manualEndings()
{
    QFETCH(QString, comesBack);
    QFETCH(QString, text);
    Simulator sim(*m_clock, {}, [&](camsim::SimCamera& camera) {
        // Maps each key to a camera setting; any other non-empty value is the version the camera
        // comes back with.
        if (comesBack == "httpstatus=404")
            camera.httpStatus = 404;
        else if (comesBack == "sysver=no")
            camera.reportsVersion = false;
        else if (!comesBack.isEmpty())
            camera.newVersion = comesBack.toStdString();
    });
    QVERIFY(sim.Started());
    FirmwareFile file(3000);
    CManualUpgd dialog(CameraRecord("127.0.1.1"), QStringLiteral("admin"), QString(), nullptr, nullptr,
                       Environment(sim), [&](QWidget*) { return file.Path(); });
    dialog.findChild<QRadioButton*>("systemRadio")->click();
    dialog.findChild<QPushButton*>("openButton")->click();
    QTimer::singleShot(0, dialog.findChild<QPushButton*>("upgradeButton"), &QPushButton::click);
    // Every one of these endings is accepted and shows exactly one box, with the expected text.
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(m_prompt->shown, QStringList{text});
}

void UpgradeWindowsTest::boxesSpeakTheInterfaceLanguage_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("smart");  // the Smart Upgrade page's question, else the manual dialog's refusal
    // Three languages times two windows gives six rows.
    for (const auto& [language, name] : {std::pair{LANGUAGE_ENGLISH, "English"}, std::pair{LANGUAGE_CHINESE, "Chinese"},
                                         std::pair{LANGUAGE_JAPANESE, "Japanese"}}) {
        QTest::addRow("manual dialog, %s", name) << int(language) << false;
        QTest::addRow("smart page, %s", name) << int(language) << true;
    }
}

// The desktop's message boxes of both upgrade windows name their buttons in
// the interface language, with the catalogue's texts, as the main window's do.
void UpgradeWindowsTest::boxesSpeakTheInterfaceLanguage()
{
    QFETCH(int, language);
    QFETCH(bool, smart);
    SetLanguage(language);
    camsim::FirmwareServerOptions firmware;
    firmware.latest = kVersion;  // equal versions: the page asks
    Simulator sim(*m_clock, firmware, [](camsim::SimCamera& camera) { camera.newVersion = kVersion; });
    QVERIFY(sim.Started());
    UpgradeEnvironment env = Environment(sim);
    // Without a scripted prompt the windows use the desktop's QMessageBox, which the timer below
    // finds.
    env.prompt = nullptr;
    QString caption;
    QStringList buttons;
    QTimer answer;
    // Every 20 ms, looks for a modal message box, records its title and sorted button texts, and
    // then presses Cancel if the box has one, otherwise OK. Cancel is what ends the smart page's
    // question with UPGD_ST_CANCELLED.
    connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        caption = box->windowTitle();
        for (QAbstractButton* button : box->buttons())
            buttons << button->text();
        buttons.sort();
        box->button(box->button(QMessageBox::Cancel) ? QMessageBox::Cancel : QMessageBox::Ok)->click();
    });
    answer.start(20);
    // Catalogue(55) alone is expected for the manual dialog's one-button refusal; Catalogue(55)
    // and Catalogue(56) for the smart page's question.
    QStringList expected{Catalogue(55)};
    if (smart) {
        CDlgSmartUpgd page(nullptr, nullptr, env);
        const DeviceRecord camera = CameraRecord("127.0.1.1");
        page.SetCurrentDevice(&camera);
        page.findChild<QLineEdit*>("passwordEdit")->setText(QString());
        QSignalSpy ended(&page, &CDlgSmartUpgd::upgradeEnded);
        page.StartUpgrade();
        QVERIFY(ended.wait(30000));
        QCOMPARE(ended.at(0).at(0).toInt(), int(UPGD_ST_CANCELLED));
        expected << Catalogue(56);
    } else {
        CManualUpgd dialog(CameraRecord("127.0.1.1"), QStringLiteral("admin"), QString(), nullptr, nullptr, env,
                           [](QWidget*) { return QString(); });
        // Without an open click the path is empty, so the click shows the refusal. The timer
        // closes that box from inside its modal loop, and the click then returns.
        dialog.findChild<QPushButton*>("upgradeButton")->click();
    }
    answer.stop();
    // Both lists are sorted, so the comparison ignores the order of the buttons.
    expected.sort();
    QCOMPARE(caption, Catalogue(16));
    QCOMPARE(buttons, expected);
}

VISTREL_QTEST_PRIVATE_NETWORK_MAIN(UpgradeWindowsTest)

#include "upgrade_windows_net_test.moc"
