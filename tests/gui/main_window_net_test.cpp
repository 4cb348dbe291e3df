// SPDX-License-Identifier: GPL-3.0-or-later
// The main window against simulated cameras, inside the private network: the
// list, the selection, the commands and what reaches the cameras.
#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <deque>
#include <functional>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/export_list.h"
#include "app/language.h"
#include "camera_simulator.h"
#include "discovery/discovery_codec.h"
#include "discovery/discovery_messages.h"
#include "gui/app/ui_text.h"
#include "gui/app/vistrel_dlg.h"
#include "gui/pages/general_page.h"
#include "gui/pages/other_page.h"
#include "gui/upgrade/manual_upgrade_dialog.h"
#include "gui/upgrade/smart_upgrade_page.h"
#include "gui/widgets/xp_button.h"
#include "res/string_table.h"
#include "../common/failing_thread_starts.h"
#include "loopback_adapter.h"
#include "private_network_qt_main.h"

namespace {

// One message shown to the user, together with its icon, recorded in the order it was shown.
struct ShownPrompt {
    std::string text;
    PromptIcon icon;
};

// Records every message and confirmation the window requests, and answers each confirmation with
// the confirm field.
class ScriptedPrompt final : public IPrompt {
public:
    void ShowPrompt(std::string_view message, PromptIcon icon) override { shown.push_back({std::string(message), icon}); }
    bool AskConfirm(std::string_view message) override
    {
        asked.emplace_back(message);
        return confirm;
    }

    std::vector<ShownPrompt> shown;
    std::vector<std::string> asked;
    // Tests set this to false to decline every confirmation.
    bool confirm = true;
};

// The answers the window's services give in one test. init() replaces it with a fresh Script, so
// nothing carries over between tests.
struct Script {
    std::shared_ptr<ScriptedPrompt> prompt = std::make_shared<ScriptedPrompt>();
    bool acceptLogin = true;
    // The login handed back to the window. With "admin" and an empty password, the apply tests'
    // sets are accepted, and the wrong-password test changes only the password.
    Credentials login{QStringLiteral("admin"), QString()};
    int loginsAsked = 0;
    QString exportPath;
    std::vector<QUrl> opened;
    std::function<void()> whileLoginOpen;  // what happens while the login dialog is open
};

// Joins the shown texts, each in brackets, so a single comparison checks the count, the order and
// the words, e.g. "[a][b]".
std::string Texts(const std::vector<ShownPrompt>& shown)
{
    std::string all;
    for (const ShownPrompt& p : shown)
        all += "[" + p.text + "]";
    return all;
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private:
    Script script;
    std::unique_ptr<camsim::CameraSimulator> simulator;
    std::unique_ptr<CVistrelDlg> window;

    // Start fills why on failure, and that reason is printed with the failed check.
    void StartCameras(std::vector<camsim::SimCamera> cameras)
    {
        simulator = std::make_unique<camsim::CameraSimulator>(std::move(cameras), camsim::SimulatorOptions{});
        std::string why;
        QVERIFY2(simulator->Start(&why), why.c_str());
    }

    // Cameras are numbered from 1. The tests find camera k at 127.0.1.k, so row 1 shows 127.0.1.2.
    void StartCameras(size_t count)
    {
        std::vector<camsim::SimCamera> cameras;
        for (size_t k = 1; k <= count; ++k)
            cameras.push_back(camsim::DefaultCamera(k));
        StartCameras(std::move(cameras));
    }

    // Wires every service of the window to the script: logins are counted and answered from it,
    // opened URLs are recorded instead of launched, and the export path comes from it. The adapter
    // list is captured by value, so each read returns the same list.
    void OpenWindow(std::vector<AdapterInfo> adapters = {LoopbackAdapter()})
    {
        WindowServices services;
        services.prompt = script.prompt;
        // Runs whileLoginOpen before answering, so a test can act while the window is waiting on
        // the login.
        services.askLogin = [this](QWidget*, Credentials& login) {
            ++script.loginsAsked;
            if (script.whileLoginOpen)
                script.whileLoginOpen();
            login = script.login;
            return script.acceptLogin;
        };
        services.askExportPath = [this](QWidget*) { return script.exportPath; };
        services.openUrl = [this](const QUrl& url) {
            script.opened.push_back(url);
            return true;
        };
        services.readAdapters = [adapters] { return adapters; };
        window = std::make_unique<CVistrelDlg>(services);
        window->show();
    }

    // First waits up to 10 seconds for the table, then for the view's row count.
    void WaitForRows(size_t rows)
    {
        QTRY_COMPARE_WITH_TIMEOUT(window->Table().Devices().size(), rows, 10000);
        // New rows reach the view a moment after the table.
        QTRY_COMPARE(size_t(window->CameraList()->model()->rowCount()), rows);
    }

    // Clicks the centre of the row's column-1 cell, then waits for the table's selection to
    // follow.
    void ClickRow(int row)
    {
        QTableView* list = window->CameraList();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(row, 1)).center());
        QTRY_COMPARE(window->Table().Selected(), row);
    }

    // Finds a button by accessible name, compared with the catalogue text in the current language;
    // returns null if no button matches.
    CXPButton* Button(int textId)
    {
        for (CXPButton* button : window->findChildren<CXPButton*>())
            if (button->accessibleName() == UiText(textId))
                return button;
        return nullptr;
    }

    // The count label is found by its catalogue prefix 115, which the number of cameras follows.
    QLabel* CountLabel()
    {
        for (QLabel* label : window->findChildren<QLabel*>())
            if (label->text().startsWith(UiText(115)))
                return label;
        return nullptr;
    }

    // The General page's field labelled with a catalogue text.
    QLineEdit* PageField(int labelId)
    {
        for (QLabel* label : window->GeneralPage()->findChildren<QLabel*>())
            if (label->text() == UiText(labelId))
                return qobject_cast<QLineEdit*>(label->buddy());
        return nullptr;
    }

    // The adapter box carries the plain caption of catalogue text 103 as its accessible name.
    QComboBox* AdapterBox()
    {
        for (QComboBox* box : window->findChildren<QComboBox*>())
            if (box->accessibleName() == PlainCaption(UiText(103)))
                return box;
        return nullptr;
    }

    // Replies as the receive thread hands them over.
    void FeedReply(uint8_t macLast, const char* ip, const char* name = nullptr)
    {
        auto record = std::make_unique<DeviceRecord>(camsim::DefaultCamera(macLast).record);
        PutFieldText(record->szIP, ip);
        if (name)
            PutFieldText(record->szName, name);
        record->bSeen = 1;
        window->Bridge().PostSearchReply(std::move(record));
    }

    // Returns a copy of camera i taken at the time of the call, so each QTRY retry sees the latest
    // counters.
    camsim::SimCamera Camera(size_t i) { return simulator->Cameras().Get(i); }

    // Nothing reaches the cameras for a while: no set request at all.
    void ExpectNoSetRequest()
    {
        // Waits 600 ms, then checks that the simulator received not a single set request.
        QTest::qWait(600);
        QCOMPARE(simulator->Counters().setRequests, uint64_t{0});
    }

private slots:
    void init() { script = Script(); }

    // The window goes first, then the simulator is stopped and released. The language is reset
    // because some tests switch it.
    void cleanup()
    {
        window.reset();
        if (simulator)
            simulator->Stop();
        simulator.reset();
        SetLanguage(LANGUAGE_ENGLISH);
    }

    void listFillsAndSelectionEnablesTheCommands()
    {
        StartCameras(3);
        OpenWindow();
        // With no rows yet, the buttons with texts 127 and 128 are disabled.
        QVERIFY(!Button(127)->isEnabled());
        QVERIFY(!Button(128)->isEnabled());
        WaitForRows(3);
        // The count label reads text 115 followed by "3".
        QTRY_VERIFY(CountLabel() && CountLabel()->text() == UiText(115) + QStringLiteral("3"));
        QVERIFY(Button(116)->isEnabled());
        // Rows alone enable button 116, but button 127 still waits for a selection.
        QVERIFY(!Button(127)->isEnabled());
        QCOMPARE(window->CameraList()->model()->headerData(2, Qt::Horizontal).toString(), UiText(113));
        // Column 2 of row 1 holds the address of the second default camera.
        QCOMPARE(window->CameraList()->model()->data(window->CameraList()->model()->index(1, 2)).toString(),
                 QStringLiteral("127.0.1.2"));

        // Selecting row 1 enables 127 and 128 and fills the field labelled 132 with that camera's
        // name.
        ClickRow(1);
        QVERIFY(Button(127)->isEnabled());
        QVERIFY(Button(128)->isEnabled());
        QCOMPARE(PageField(132)->text(), QStringLiteral("Camera 2"));
        QVERIFY(script.prompt->shown.empty());
    }

    // The Others and Smart Upgrade pages show the selected camera; Manual
    // Upgrade asks for the login first and opens the dialog on that camera.
    void upgradePagesFollowTheSelection()
    {
        StartCameras(3);
        OpenWindow();
        WaitForRows(3);
        ClickRow(1);
        // The Others page now holds the selected camera's record.
        QCOMPARE(FieldText(window->OthersPage()->device().szIP), std::string_view("127.0.1.2"));
        auto* upgrade = window->SmartUpgradePage()->findChild<QPushButton*>(QStringLiteral("upgradeButton"));
        QVERIFY(upgrade && upgrade->isEnabled());

        // A refused login is counted once, and no modal dialog is left open.
        script.acceptLogin = false;
        emit window->OthersPage()->manualUpgradeRequested();
        QCOMPARE(script.loginsAsked, 1);
        QVERIFY(!QApplication::activeModalWidget());

        script.acceptLogin = true;
        QString opened;
        // The check right after the emit requires this timer to have fired while the emit was
        // still running. It records the dialog's class name and rejects the dialog.
        QTimer::singleShot(200, [&opened] {
            if (auto* dialog = qobject_cast<CManualUpgd*>(QApplication::activeModalWidget())) {
                opened = dialog->metaObject()->className();
                dialog->reject();
            }
        });
        emit window->OthersPage()->manualUpgradeRequested();
        QCOMPARE(script.loginsAsked, 2);
        QCOMPARE(opened, QStringLiteral("CManualUpgd"));
    }

    // The selected camera moves to another address: its old row leaves with the
    // next refresh but one, and the selection with it.
    void silentCameraLeavesAndClearsTheSelection()
    {
        StartCameras(2);
        OpenWindow();
        WaitForRows(2);
        ClickRow(1);
        // Locked changes camera 1 while the simulator holds its list, so from then on the camera
        // answers at 127.0.5.5.
        simulator->Cameras().Locked(
            [](std::vector<camsim::SimCamera>& cameras) { PutFieldText(cameras[1].record.szIP, "127.0.5.5"); });
        QTRY_VERIFY_WITH_TIMEOUT(window->Table().Selected() < 0, 10000);
        QVERIFY(!Button(128)->isEnabled());
        QVERIFY(!Button(127)->isEnabled());
        // Two rows again, with the moved camera back at its new address and no row at the old one.
        QTRY_COMPARE(window->Table().Devices().size(), size_t{2});
        for (const DeviceRecord& device : window->Table().Devices())
            QVERIFY(FieldText(device.szIP) != "127.0.1.2");
    }

    void applySendsTheEditedFieldsAndEchoesTheRest()
    {
        StartCameras(2);
        OpenWindow();
        WaitForRows(2);
        ClickRow(0);
        // setText goes around any key filter on the port field.
        PageField(133)->setText(QStringLiteral("8080"));
        PageField(132)->setText(QStringLiteral("Hall"));
        window->GeneralPage()->ShowNetConfig(QStringLiteral("127.0.7.7"), QStringLiteral("255.255.0.0"),
                                             QStringLiteral("127.0.0.9"), QStringLiteral("127.0.0.8"),
                                             QString());
        // Apply is called directly and asks for the login exactly once.
        window->OnApply();
        QCOMPARE(script.loginsAsked, 1);
        QTRY_COMPARE_WITH_TIMEOUT(Camera(0).setsAccepted, uint64_t{1}, 5000);
        const camsim::SimCamera camera = Camera(0);
        // The simulator counted no mismatch in the record parts the page does not edit, so they
        // were sent back as the camera had given them.
        QCOMPARE(camera.reservedMismatches, uint64_t{0});
        QCOMPARE(FieldText(camera.record.szIP), std::string_view("127.0.7.7"));
        QCOMPARE(FieldText(camera.record.szMask), std::string_view("255.255.0.0"));
        QCOMPARE(FieldText(camera.record.szGateway), std::string_view("127.0.0.9"));
        QCOMPARE(FieldText(camera.record.szName), std::string_view("Hall"));
        QCOMPARE(int(camera.record.nHttpPort), 8080);
        // Only the selected camera is written.
        QCOMPARE(Camera(1).setsAccepted, uint64_t{0});
        // Exactly one prompt follows, with catalogue text 123.
        QTRY_COMPARE(Texts(script.prompt->shown), "[" + std::string(text(123 - TEXT_ID_BASE)) + "]");
    }

    void applyWithWrongPasswordShowsTheCamerasRefusal()
    {
        StartCameras(1);
        OpenWindow();
        WaitForRows(1);
        ClickRow(0);
        script.login.password = QStringLiteral("wrong");
        window->OnApply();
        // The refusal appears as text 124 within 5 seconds, and the camera accepts nothing.
        QTRY_COMPARE_WITH_TIMEOUT(Texts(script.prompt->shown), "[" + std::string(text(124 - TEXT_ID_BASE)) + "]",
                                  5000);
        QCOMPARE(Camera(0).setsAccepted, uint64_t{0});
    }

    void applyRefusesAPortOutsideTheRange_data()
    {
        QTest::addColumn<QString>("port");
        QTest::newRow("zero") << QStringLiteral("0");
        // 70000 - 65536 = 4464, the value a 16-bit port would keep.
        QTest::newRow("above 65535 would wrap to 4464") << QStringLiteral("70000");
        QTest::newRow("empty would store 0") << QString();
        QTest::newRow("65536") << QStringLiteral("65536");
    }

    void applyRefusesAPortOutsideTheRange()
    {
        QFETCH(QString, port);
        StartCameras(1);
        OpenWindow();
        WaitForRows(1);
        ClickRow(0);
        PageField(133)->setText(port);
        window->OnApply();
        // The port is refused before any login: a single warning with text 202, no login asked and
        // nothing sent.
        QCOMPARE(Texts(script.prompt->shown), "[" + std::string(text(202 - TEXT_ID_BASE)) + "]");
        QCOMPARE(script.prompt->shown[0].icon, PromptIcon::Warning);
        QCOMPARE(script.loginsAsked, 0);
        ExpectNoSetRequest();
    }

    void applyWarnsBeforeSettingsThatWouldLoseTheCamera_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("gateway");
        QTest::addColumn<bool>("sendAnyway");
        QTest::addColumn<QString>("warning");
        // The closing question that ends each warning, after a blank line.
        const QString ask = QString::fromUtf8(text(TEXT_SEND_ANYWAY));
        // Camera 2 already answers at 127.0.1.2. The warning names that camera by its MAC and then
        // asks whether to go on.
        QTest::newRow("another camera's address, declined")
            << QStringLiteral("127.0.1.2") << QStringLiteral("255.0.0.0") << QStringLiteral("127.0.0.1") << false
            << QString::fromUtf8(text(TEXT_ADDRESS_USED_BY_CAMERA)) + " 02:56:53:00:00:02\n\n" + ask;
        QTest::newRow("another camera's address, sent anyway")
            << QStringLiteral("127.0.1.2") << QStringLiteral("255.0.0.0") << QStringLiteral("127.0.0.1") << true
            << QString::fromUtf8(text(TEXT_ADDRESS_USED_BY_CAMERA)) + " 02:56:53:00:00:02\n\n" + ask;
        // Two problems at once, each on its own line in this order, before the blank line and the
        // question.
        QTest::newRow("this computer's address and a gateway elsewhere")
            << QStringLiteral("127.0.0.1") << QStringLiteral("255.255.255.0") << QStringLiteral("127.0.9.1") << false
            << QString::fromUtf8(text(TEXT_ADDRESS_USED_BY_COMPUTER)) + " 127.0.0.1\n" +
                   QString::fromUtf8(text(TEXT_GATEWAY_OUTSIDE_SUBNET)) + " 127.0.9.1\n\n" + ask;
        QTest::newRow("mask with a hole")
            << QStringLiteral("127.0.1.9") << QStringLiteral("255.0.255.0") << QStringLiteral("127.0.0.1") << false
            << QString::fromUtf8(text(TEXT_MASK_NOT_CONTIGUOUS)) + " 255.0.255.0\n\n" + ask;
    }

    // Apply shows what is wrong with the new settings before the login, and
    // sends only when told to go on.
    void applyWarnsBeforeSettingsThatWouldLoseTheCamera()
    {
        QFETCH(QString, ip);
        QFETCH(QString, mask);
        QFETCH(QString, gateway);
        QFETCH(bool, sendAnyway);
        QFETCH(QString, warning);
        StartCameras(2);
        OpenWindow();
        WaitForRows(2);
        ClickRow(0);
        window->GeneralPage()->ShowNetConfig(ip, mask, gateway, QStringLiteral("127.0.0.1"), QString());
        script.prompt->confirm = sendAnyway;
        window->OnApply();
        // Exactly one confirmation is asked, and it comes before any login.
        QCOMPARE(script.prompt->asked.size(), size_t{1});
        QCOMPARE(QString::fromStdString(script.prompt->asked[0]), warning);
        if (!sendAnyway) {
            QCOMPARE(script.loginsAsked, 0);
            ExpectNoSetRequest();
            return;
        }
        QCOMPARE(script.loginsAsked, 1);
        QTRY_COMPARE_WITH_TIMEOUT(Camera(0).setsAccepted, uint64_t{1}, 5000);
        // Sent anyway, the camera takes the address the warning was about.
        QCOMPARE(QString::fromUtf8(FieldText(Camera(0).record.szIP)), ip);
    }

    // The usual address may belong to a camera already in the computer's
    // network: One Key Set proposes the next free one instead of a clash.
    void oneKeySetSkipsAnAddressAnotherCameraHas()
    {
        camsim::SimCamera moving = camsim::DefaultCamera(1);
        PutFieldText(moving.record.szIP, "127.0.1.20");
        camsim::SimCamera sitting = camsim::DefaultCamera(2);
        PutFieldText(sitting.record.szIP, "127.0.0.20");
        StartCameras({moving, sitting});
        OpenWindow();
        WaitForRows(2);
        // The test does not assume a row order and selects the camera whose MAC ends in 1.
        for (int row = 0; row < 2; ++row) {
            if (window->Table().Devices()[size_t(row)].byMac[5] == 1)
                ClickRow(row);
        }
        window->OnOneKeySet();
        QCOMPARE(script.prompt->asked.size(), size_t{1});
        QCOMPARE(script.prompt->asked[0], std::string(text(152 - TEXT_ID_BASE)));
        // The proposed address is shown in the field labelled 135 before it is sent.
        QCOMPARE(PageField(135)->text(), QStringLiteral("127.0.0.21"));
        QTRY_COMPARE_WITH_TIMEOUT(Camera(0).setsAccepted, uint64_t{1}, 5000);
        QCOMPARE(FieldText(Camera(0).record.szIP), std::string_view("127.0.0.21"));
        QCOMPARE(FieldText(Camera(1).record.szIP), std::string_view("127.0.0.20"));
        QCOMPARE(Camera(1).setsAccepted, uint64_t{0});
    }

    void oneKeySetSendsTheComputersNetwork_data()
    {
        QTest::addColumn<QString>("cameraIp");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("keeps the camera's last number") << QStringLiteral("127.0.1.20") << QStringLiteral("127.0.0.20");
        QTest::newRow("moves on from the computer's") << QStringLiteral("127.0.1.1") << QStringLiteral("127.0.0.2");
    }

    void oneKeySetSendsTheComputersNetwork()
    {
        QFETCH(QString, cameraIp);
        QFETCH(QString, proposed);
        camsim::SimCamera camera = camsim::DefaultCamera(1);
        PutFieldText(camera.record.szIP, cameraIp.toStdString());
        StartCameras({camera});
        OpenWindow();
        WaitForRows(1);
        ClickRow(0);
        window->OnOneKeySet();
        QCOMPARE(script.prompt->asked.size(), size_t{1});
        QCOMPARE(script.prompt->asked[0], std::string(text(152 - TEXT_ID_BASE)));
        QCOMPARE(PageField(135)->text(), proposed);
        QTRY_COMPARE_WITH_TIMEOUT(Camera(0).setsAccepted, uint64_t{1}, 5000);
        const camsim::SimCamera changed = Camera(0);
        QCOMPARE(QString::fromUtf8(FieldText(changed.record.szIP)), proposed);
        // Mask, gateway and first DNS come from LoopbackAdapter's values; the second DNS stays
        // empty, while the name and port are kept.
        QCOMPARE(FieldText(changed.record.szMask), std::string_view("255.0.0.0"));
        QCOMPARE(FieldText(changed.record.szGateway), std::string_view("127.0.0.254"));
        QCOMPARE(FieldText(changed.record.szDns1), std::string_view("127.0.0.53"));
        QCOMPARE(FieldText(changed.record.szDns2), std::string_view(""));
        QCOMPARE(FieldText(changed.record.szName), FieldText(camera.record.szName));
        QCOMPARE(changed.record.nHttpPort, camera.record.nHttpPort);
        QCOMPARE(changed.reservedMismatches, uint64_t{0});
    }

    void oneKeySetRefusals_data()
    {
        QTest::addColumn<QByteArray>("cameraIp");  // the 16 bytes the camera sends
        QTest::addColumn<bool>("dhcp");
        QTest::addColumn<QString>("adapterIp");
        QTest::addColumn<int>("refusal");
        QTest::addColumn<bool>("confirm");
        QTest::newRow("DHCP camera") << QByteArray("127.0.1.1") << true << QStringLiteral("127.0.0.1") << 151 << true;
        QTest::newRow("three numbers") << QByteArray("1.2.3") << false << QStringLiteral("127.0.0.1") << 201 << true;
        QTest::newRow("empty address") << QByteArray("") << false << QStringLiteral("127.0.0.1") << 201 << true;
        QTest::newRow("number above 255") << QByteArray("1.2.3.300") << false << QStringLiteral("127.0.0.1") << 201
                                          << true;
        // "1.2.3." is 6 bytes and "9999999999" is 10, which fills all 16 bytes with no zero left.
        QTest::newRow("number beyond int, no terminator")
            << QByteArray("1.2.3.9999999999") << false << QStringLiteral("127.0.0.1") << 201 << true;
        QTest::newRow("adapter without IPv4") << QByteArray("127.0.1.1") << false << QString() << 200 << true;
        // A refusal of 0 means no warning is expected; the only refusal is the declined
        // confirmation.
        QTest::newRow("not confirmed") << QByteArray("127.0.1.1") << false << QStringLiteral("127.0.0.1") << 0
                                       << false;
    }

    void oneKeySetRefusals()
    {
        QFETCH(QByteArray, cameraIp);
        QFETCH(bool, dhcp);
        QFETCH(QString, adapterIp);
        QFETCH(int, refusal);
        QFETCH(bool, confirm);
        camsim::SimCamera camera = camsim::DefaultCamera(1);
        // Clears the field, then copies at most its size, so shorter addresses end in zeros and a
        // 16-byte one has none.
        std::memset(camera.record.szIP, 0, sizeof camera.record.szIP);
        std::memcpy(camera.record.szIP, cameraIp.constData(),
                    std::min(sizeof camera.record.szIP, size_t(cameraIp.size())));
        camera.record.byDhcp = dhcp ? 1 : 0;
        StartCameras({camera});
        script.prompt->confirm = confirm;
        // An empty adapter address selects the two-adapter setup.
        if (adapterIp.isEmpty()) {
            // Discovery runs on the first adapter; the second, chosen for One
            // Key Set, has no IPv4 address.
            OpenWindow({LoopbackAdapter(), LoopbackAdapter("")});
            for (QComboBox* box : window->findChildren<QComboBox*>())
                if (box->accessibleName() == PlainCaption(UiText(103)))
                    box->setCurrentIndex(1);
        } else {
            OpenWindow({LoopbackAdapter(adapterIp.toStdString())});
        }
        WaitForRows(1);
        ClickRow(0);
        window->OnOneKeySet();
        // Each refusal is a single warning with the row's text, shown without any confirmation
        // being asked.
        if (refusal != 0) {
            QCOMPARE(Texts(script.prompt->shown), "[" + std::string(text(refusal - TEXT_ID_BASE)) + "]");
            QCOMPARE(script.prompt->shown[0].icon, PromptIcon::Warning);
            QVERIFY(script.prompt->asked.empty());
        }
        // In every row no login is asked and nothing reaches the cameras.
        QCOMPARE(script.loginsAsked, 0);
        ExpectNoSetRequest();
    }

    void exportWritesTheExactBytes()
    {
        QTemporaryDir dir;
        script.exportPath = dir.filePath(QStringLiteral("ipcam.txt"));
        StartCameras(2);
        OpenWindow();
        WaitForRows(2);
        window->OnExport();
        // Read back in binary mode, so the "\r\n" line ends are compared as written.
        std::ifstream in(script.exportPath.toStdString(), std::ios::binary);
        std::stringstream written;
        written << in.rdbuf();
        const std::vector<DeviceRecord>& devices = window->Table().Devices();
        // The file is the ExportLine of each table row, numbered from 1 in table order, with
        // nothing in between.
        QCOMPARE(written.str(), ExportLine(1, devices[0]) + ExportLine(2, devices[1]));
        // The first line's start is pinned literally, so the fixed column widths are checked as
        // well as ExportLine.
        QVERIFY(written.str().starts_with("1       C       Camera 1            127.0.1.1           80      "));
        QVERIFY(written.str().ends_with("\r\n"));
    }

    void doubleClickOpensTheWebPage_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("url");
        QTest::newRow("port 80") << 80 << QStringLiteral("http://127.0.1.1");
        // Port 80 is left out of the URL, while any other port is appended after a colon.
        QTest::newRow("port 8080") << 8080 << QStringLiteral("http://127.0.1.1:8080");
    }

    void doubleClickOpensTheWebPage()
    {
        QFETCH(int, port);
        QFETCH(QString, url);
        camsim::SimCamera camera = camsim::DefaultCamera(1);
        camera.record.nHttpPort = static_cast<uint16_t>(port);
        StartCameras({camera});
        OpenWindow();
        WaitForRows(1);
        QTableView* list = window->CameraList();
        const QPoint cell = list->visualRect(list->model()->index(0, 1)).center();
        // The first click selects the row and the double click then opens the page, which openUrl
        // records exactly once.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell);
        QCOMPARE(script.opened.size(), size_t{1});
        QCOMPARE(script.opened[0], QUrl(url));
    }

    void languageSwitchRewritesTextsAndKeepsTheCount()
    {
        StartCameras(3);
        OpenWindow();
        WaitForRows(3);
        ClickRow(0);
        QComboBox* language = nullptr;
        for (QComboBox* box : window->findChildren<QComboBox*>())
            if (box->accessibleName() == UiText(199))
                language = box;
        QVERIFY(language);
        // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
        // test emits it by hand.
        language->setCurrentIndex(LANGUAGE_CHINESE);
        emit language->activated(LANGUAGE_CHINESE);
        QCOMPARE(window->windowTitle(), QString::fromUtf8(TextIn(LANGUAGE_CHINESE, 158 - TEXT_ID_BASE)) +
                                            QStringLiteral(" V1.0.0.8"));
        QVERIFY(Button(126));
        QCOMPARE(Button(126)->text(), QString::fromUtf8(TextIn(LANGUAGE_CHINESE, 126 - TEXT_ID_BASE)));
        QCOMPARE(window->Tabs()->tabText(0), QString::fromUtf8(TextIn(LANGUAGE_CHINESE, 130 - TEXT_ID_BASE)));
        QCOMPARE(window->CameraList()->model()->headerData(0, Qt::Horizontal).toString(),
                 QString::fromUtf8(TextIn(LANGUAGE_CHINESE, 111 - TEXT_ID_BASE)));
        // The true count at once, not 0 until the next reply.
        QVERIFY(CountLabel());
        // UiText follows the current language, so the count label's prefix is now the Chinese
        // text, followed by the count of 3.
        QCOMPARE(CountLabel()->text(), UiText(115) + QStringLiteral("3"));
        QVERIFY(Button(116)->isEnabled());
        // The selected camera stays on the page.
        QVERIFY(Button(128)->isEnabled());
        QCOMPARE(PageField(132)->text(), QStringLiteral("Camera 1"));
    }

    void enterAndEscDoNothing_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }

    void enterAndEscDoNothing()
    {
        QFETCH(int, key);
        StartCameras(1);
        OpenWindow();
        WaitForRows(1);
        ClickRow(0);
        // The spy counts every finished signal, so any way the dialog might close would show up.
        QSignalSpy finished(window.get(), &QDialog::finished);
        // The key goes to the list, to a button and to the window itself in turn.
        for (QWidget* target : {static_cast<QWidget*>(window->CameraList()), static_cast<QWidget*>(Button(128)),
                                static_cast<QWidget*>(window.get())}) {
            target->setFocus();
            QTest::keyClick(target, Qt::Key(key));
        }
        QVERIFY(window->isVisible());
        QCOMPARE(finished.count(), 0);
        QCOMPARE(script.loginsAsked, 0);
        ExpectNoSetRequest();
    }

    void choosingAnotherAdapterEmptiesTheListAtOnce()
    {
        StartCameras(2);
        OpenWindow({LoopbackAdapter(), LoopbackAdapter()});
        WaitForRows(2);
        ClickRow(0);
        QComboBox* adapters = nullptr;
        for (QComboBox* box : window->findChildren<QComboBox*>())
            if (box->accessibleName() == PlainCaption(UiText(103)))
                adapters = box;
        QVERIFY(adapters);
        adapters->setCurrentIndex(1);
        emit adapters->activated(1);
        // Checked straight after the emit, with no wait: the list and count are emptied at once.
        QCOMPARE(window->Table().Devices().size(), size_t{0});
        QCOMPARE(CountLabel()->text(), UiText(115) + QStringLiteral("0"));
        QVERIFY(!Button(116)->isEnabled());
        QVERIFY(!Button(128)->isEnabled());
        // Discovery on the second loopback adapter finds the same two cameras again.
        WaitForRows(2);  // discovery runs again on the new adapter
    }

    // Replies of the old network still on their way to the window when
    // another adapter is chosen must not bring its cameras back; on an
    // adapter that finds nothing (its address is not this computer's, so no
    // search goes out and no refresh ever comes) none stays listed or
    // selectable.
    void switchingTheAdapterDropsRepliesOnTheirWay()
    {
        // Forty cameras, so that replies to the search below are still arriving when the adapter
        // changes.
        StartCameras(40);
        OpenWindow({LoopbackAdapter(), LoopbackAdapter("192.0.2.10")});
        WaitForRows(40);
        ClickRow(0);
        window->OnFind();
        // The interface thread is busy while the search's replies come in.
        QTest::qSleep(500);
        QComboBox* adapters = AdapterBox();
        QVERIFY(adapters);
        adapters->setCurrentIndex(1);
        emit adapters->activated(1);
        // Gives the queued replies 1.5 seconds to be handled after the switch.
        QTest::qWait(1500);
        QCOMPARE(window->Table().Devices().size(), size_t{0});
        QCOMPARE(window->CameraList()->model()->rowCount(), 0);
        QCOMPARE(CountLabel()->text(), UiText(115) + QStringLiteral("0"));
        // Clicks where the first row would be; with nothing listed, the selection must stay at -1.
        QTest::mouseClick(window->CameraList()->viewport(), Qt::LeftButton, {}, QPoint(20, 5));
        QTest::qWait(50);
        QCOMPARE(window->Table().Selected(), -1);
        QVERIFY(!Button(128)->isEnabled());
        QVERIFY(!Button(127)->isEnabled());
    }

    void manualUpgradeActsOnTheCameraOfThePress_data()
    {
        QTest::addColumn<QString>("duringLogin");
        QTest::addColumn<QString>("upgraded");  // the dialog's camera, or empty: refused
        QTest::newRow("nothing happens") << QString() << QStringLiteral("127.0.1.2");
        QTest::newRow("another camera clicked") << QStringLiteral("click") << QStringLiteral("127.0.1.2");
        QTest::newRow("camera moved away and aged out") << QStringLiteral("move") << QString();
        QTest::newRow("another adapter chosen") << QStringLiteral("adapter") << QString();
    }

    // Manual Upgrade upgrades the camera selected when the button was
    // pressed, whatever happened while the login dialog was open, and refuses
    // when that camera has left the list.
    void manualUpgradeActsOnTheCameraOfThePress()
    {
        QFETCH(QString, duringLogin);
        QFETCH(QString, upgraded);
        StartCameras(3);
        // The second adapter is the one the "adapter" row switches to.
        OpenWindow({LoopbackAdapter(), LoopbackAdapter()});
        WaitForRows(3);
        ClickRow(1);
        bool loginDone = false;
        // The login dialog is open while the window goes on handling events.
        auto duringTheLogin = [&] {
            if (duringLogin == QStringLiteral("click")) {
                QTableView* list = window->CameraList();
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  list->visualRect(list->model()->index(0, 1)).center());
                // The click is handled while the login is open, and the test waits until the
                // selection is row 0.
                loginDone = QTest::qWaitFor([&] { return window->Table().Selected() == 0; });
            } else if (duringLogin == QStringLiteral("move")) {
                // The camera of the press moves away; the wait then lasts until its old address
                // has left the table, up to 10 seconds.
                simulator->Cameras().Locked([](std::vector<camsim::SimCamera>& cameras) {
                    PutFieldText(cameras[1].record.szIP, "127.0.5.5");
                });
                loginDone = QTest::qWaitFor(
                    [&] {
                        for (const DeviceRecord& device : window->Table().Devices())
                            if (FieldText(device.szIP) == "127.0.1.2")
                                return false;
                        return true;
                    },
                    10000);
            } else if (duringLogin == QStringLiteral("adapter")) {
                AdapterBox()->setCurrentIndex(1);
                emit AdapterBox()->activated(1);
                // Checked at once, with no wait, after the switch.
                loginDone = window->Table().Devices().empty();
            } else {
                loginDone = true;
            }
        };
        bool dialogOpened = false;
        QString opened;
        // While the emit runs, this timer checks every 20 ms for the upgrade dialog, records the
        // address of its camera and rejects it.
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<CManualUpgd*>(QApplication::activeModalWidget())) {
                dialogOpened = true;
                opened = QString::fromUtf8(FieldText(dialog->Device().szIP));
                dialog->reject();
            }
        });
        poll.start(20);
        script.whileLoginOpen = duringTheLogin;
        emit window->OthersPage()->manualUpgradeRequested();
        poll.stop();
        QVERIFY(loginDone);
        QCOMPARE(script.loginsAsked, 1);
        // The dialog opens exactly in the rows that expect it, and on the camera selected at the
        // press, even after row 0 was clicked.
        QCOMPARE(dialogOpened, !upgraded.isEmpty());
        QCOMPARE(opened, upgraded);
        if (upgraded.isEmpty()) {
            QCOMPARE(script.prompt->shown.size(), size_t{1});
            // The refusal names the camera of the press by its MAC and its address.
            QCOMPARE(script.prompt->shown[0].text,
                     std::string(text(TEXT_CAMERA_LEFT_LIST)) + " 02:56:53:00:00:02 127.0.1.2");
            QCOMPARE(script.prompt->shown[0].icon, PromptIcon::Warning);
        }
    }

    void conflictsAreMarkedInTheListAndOnTheGeneralPage_data()
    {
        // Cameras as "MAC's last byte@address"; per row the line naming the
        // other parties, empty for a row without a mark.
        QTest::addColumn<QStringList>("cameras");
        QTest::addColumn<QStringList>("marks");
        // Each prefix ends in a blank; the other parties follow it, separated by ", ".
        const QString sameMac = QString::fromUtf8(text(TEXT_MAC_ANSWERS_ELSEWHERE)) + " ";
        const QString usedByCamera = QString::fromUtf8(text(TEXT_ADDRESS_USED_BY_CAMERA)) + " ";
        const QString usedByComputer = QString::fromUtf8(text(TEXT_ADDRESS_USED_BY_COMPUTER)) + " ";
        QTest::newRow("no conflict") << QStringList{"1@127.0.1.1", "2@127.0.1.2"} << QStringList{"", ""};
        QTest::newRow("one MAC at two addresses")
            << QStringList{"1@127.0.1.1", "1@127.0.1.2", "3@127.0.1.3"}
            << QStringList{sameMac + "127.0.1.2", sameMac + "127.0.1.1", ""};
        QTest::newRow("one MAC at three addresses")
            << QStringList{"1@127.0.1.1", "1@127.0.1.2", "1@127.0.1.3"}
            << QStringList{sameMac + "127.0.1.2, 127.0.1.3", sameMac + "127.0.1.1, 127.0.1.3",
                           sameMac + "127.0.1.1, 127.0.1.2"};
        QTest::newRow("two MACs at one address")
            << QStringList{"1@127.0.1.1", "2@127.0.1.1", "3@127.0.1.3"}
            << QStringList{usedByCamera + "02:56:53:00:00:02", usedByCamera + "02:56:53:00:00:01", ""};
        QTest::newRow("a camera at this computer's address")
            << QStringList{"1@192.0.2.10", "2@127.0.1.2"} << QStringList{usedByComputer + "192.0.2.10", ""};
        // Two lines joined by "\n", with the MAC line first and the computer line second.
        QTest::newRow("shared MAC and this computer's address")
            << QStringList{"1@192.0.2.10", "1@127.0.1.2"}
            << QStringList{sameMac + "127.0.1.2\n" + usedByComputer + "192.0.2.10", sameMac + "192.0.2.10"};
    }

    // Every row that takes part in a conflict carries a warning icon in its
    // Mode cell and a tooltip naming the other party; the General page says
    // it above its fields for such a camera only; the marks go when a party
    // leaves the list.
    void conflictsAreMarkedInTheListAndOnTheGeneralPage()
    {
        QFETCH(QStringList, cameras);
        QFETCH(QStringList, marks);
        // The adapter's address is not this computer's: no search goes out,
        // the window sees only the replies fed to it.
        OpenWindow({LoopbackAdapter("192.0.2.10")});
        auto feedAll = [&](int count, const char* name = nullptr) {
            for (int i = 0; i < count; ++i) {
                const QStringList parts = cameras[i].split(QLatin1Char('@'));
                FeedReply(uint8_t(parts[0].toInt()), parts[1].toUtf8().constData(), name);
            }
        };
        feedAll(int(cameras.size()));
        WaitForRows(size_t(cameras.size()));
        QAbstractItemModel* model = window->CameraList()->model();
        // The mark as text: the accessible description of the row's column-0 cell.
        auto mark = [&](int row) { return model->index(row, 0).data(Qt::AccessibleDescriptionRole).toString(); };
        for (int row = 0; row < cameras.size(); ++row) {
            QTRY_COMPARE(mark(row), marks[row]);
            // Column 0 has an icon and a tooltip exactly when the row has a mark, and column 1
            // never has an icon.
            QCOMPARE(!model->index(row, 0).data(Qt::DecorationRole).value<QIcon>().isNull(), !marks[row].isEmpty());
            QCOMPARE(model->index(row, 0).data(Qt::ToolTipRole).isValid(), !marks[row].isEmpty());
            QVERIFY(model->index(row, 1).data(Qt::DecorationRole).isNull());
        }
        auto* conflictLine = window->GeneralPage()->findChild<QLabel*>(QStringLiteral("conflictLabel"));
        auto* nameEdit = window->GeneralPage()->findChild<QLineEdit*>(QStringLiteral("nameEdit"));
        QVERIFY(conflictLine && nameEdit);
        QVERIFY(!conflictLine->accessibleName().isEmpty());
        // The name field's position before any conflict line is shown, for checking that the line
        // pushes the fields down only when it appears.
        const int nameTop = nameEdit->y();
        for (int row = 0; row < cameras.size(); ++row) {
            ClickRow(row);
            QCOMPARE(conflictLine->isVisibleTo(window->GeneralPage()), !marks[row].isEmpty());
            if (marks[row].isEmpty()) {
                QCOMPARE(nameEdit->y(), nameTop);
                continue;
            }
            // The tooltip is the TEXT_CONFLICT heading, a newline and the mark, converted as plain
            // text.
            QCOMPARE(conflictLine->toolTip(),
                     Qt::convertFromPlainText(QString::fromUtf8(text(TEXT_CONFLICT)) + "\n" + marks[row],
                                              Qt::WhiteSpaceNormal));
            QVERIFY(nameEdit->y() >= conflictLine->geometry().bottom());
        }

        // Every camera renamed: the refresh rewrites every row, the marks stay.
        feedAll(int(cameras.size()), "Renamed");
        // No search goes out on this adapter, so the refresh is posted by hand for the fed replies
        // to be applied.
        window->Bridge().PostOwnerMessage(WM_REFRESH_LIST, 0);
        QTRY_COMPARE(model->index(0, 1).data().toString(), QStringLiteral("Renamed"));
        // A rewritten last row reaches the view a moment later.
        QTRY_COMPARE(model->rowCount(), int(cameras.size()));
        for (int row = 0; row < cameras.size(); ++row) {
            QCOMPARE(model->index(row, 1).data().toString(), QStringLiteral("Renamed"));
            QCOMPARE(mark(row), marks[row]);
            QCOMPARE(!model->index(row, 0).data(Qt::DecorationRole).value<QIcon>().isNull(), !marks[row].isEmpty());
        }

        // Only the first camera answers through two refreshes: the others
        // leave, and with them every conflict but one with this computer.
        for (int refresh = 0; refresh < 2; ++refresh) {
            // Each round feeds only the first camera and then refreshes; after two rounds the
            // others are gone.
            feedAll(1);
            window->Bridge().PostOwnerMessage(WM_REFRESH_LIST, 0);
        }
        QTRY_COMPARE(model->rowCount(), 1);
        const bool atComputer = cameras[0].endsWith(QStringLiteral("192.0.2.10"));
        QCOMPARE(mark(0), atComputer ? QString::fromUtf8(text(TEXT_ADDRESS_USED_BY_COMPUTER)) + " 192.0.2.10"
                                     : QString());
        QCOMPARE(conflictLine->isVisibleTo(window->GeneralPage()), false);
    }

    void upgradeWindowsFollowAMacOnlyOneDeviceAnswersWith_data()
    {
        QTest::addColumn<QStringList>("cameras");  // "MAC's last byte@address", as fed
        QTest::addColumn<QString>("followed");     // where MAC ...:01 is looked up, empty: nowhere
        QTest::newRow("one address") << QStringList{"2@127.0.1.2", "1@127.0.1.7"} << QStringLiteral("127.0.1.7");
        QTest::newRow("not listed") << QStringList{"2@127.0.1.2"} << QString();
        QTest::newRow("two devices share it")
            << QStringList{"1@127.0.1.1", "2@127.0.1.2", "1@127.0.1.7"} << QString();
    }

    // The upgrade windows follow a camera by its MAC; while two devices
    // answer with it, neither is the camera to follow.
    void upgradeWindowsFollowAMacOnlyOneDeviceAnswersWith()
    {
        QFETCH(QStringList, cameras);
        QFETCH(QString, followed);
        OpenWindow({LoopbackAdapter("192.0.2.10")});
        for (const QString& camera : cameras) {
            const QStringList parts = camera.split(QLatin1Char('@'));
            FeedReply(uint8_t(parts[0].toInt()), parts[1].toUtf8().constData());
        }
        WaitForRows(size_t(cameras.size()));
        // The MAC of DefaultCamera(1), as the marks above spell it.
        const uint8_t mac[6] = {0x02, 0x56, 0x53, 0x00, 0x00, 0x01};
        const std::optional<DeviceRecord> found = window->FindDeviceByMac(mac);
        // A record is found only when exactly one listed device answers with this MAC.
        QCOMPARE(found.has_value(), !followed.isEmpty());
        if (found)
            QCOMPARE(QString::fromUtf8(FieldText(found->szIP)), followed);
    }

    void withoutAdapterTheWindowSaysSoAndStaysUsable()
    {
        OpenWindow({});
        // With no adapter the window shows text 118, and a search afterwards leaves it open.
        QTRY_COMPARE(Texts(script.prompt->shown), "[" + std::string(text(118 - TEXT_ID_BASE)) + "]");
        window->OnFind();
        QVERIFY(window->isVisible());
    }

    void receiveThreadThatCannotStartIsReported()
    {
        {
            // The window is built while thread starts fail, so its receive thread cannot start;
            // text 119 is awaited after the scope ends.
            FailingThreadStarts noThreads;
            OpenWindow();
        }
        QTRY_COMPARE(Texts(script.prompt->shown), "[" + std::string(text(119 - TEXT_ID_BASE)) + "]");
    }

    // The About box speaks the language the window opened in, whatever was
    // chosen since.
    void aboutBoxKeepsTheOpeningLanguage()
    {
        // Japanese at opening and English afterwards; the About title must still be Japanese text
        // 159.
        SetLanguage(LANGUAGE_JAPANESE);
        OpenWindow({});
        SetLanguage(LANGUAGE_ENGLISH);
        QString title;
        // After 100 ms reads the modal box's title and closes the box, so OnAbout returns.
        QTimer::singleShot(100, [&] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                title = box->windowTitle();
                box->close();
            }
        });
        window->OnAbout();
        QCOMPARE(title, QString::fromUtf8(TextIn(LANGUAGE_JAPANESE, 159 - TEXT_ID_BASE)));
    }

    // Screen readers name every control; Tab walks them in the template's order.
    void controlsAreNamedAndTabFollowsTheTemplate()
    {
        OpenWindow({LoopbackAdapter()});
        QStringList order;
        QWidget* start = window->CameraList();
        QWidget* w = start;
        // Walks the focus chain once around from the list, keeping enabled, tab-focusable direct
        // children, each of which must have an accessible name.
        do {
            if (w->parentWidget() == window.get() && w->isEnabled() && w->focusPolicy() & Qt::TabFocus) {
                QVERIFY2(!w->accessibleName().isEmpty(), w->metaObject()->className());
                order << w->accessibleName();
            }
            w = w->nextInFocusChain();
        } while (w != start);
        // Export, One Key Set and Apply are disabled without cameras.
        const QStringList expected = {UiText(109), PlainCaption(UiText(101)), UiText(199), UiText(110),
                                      UiText(126), UiText(129), PlainCaption(UiText(103)),
                                      PlainCaption(UiText(104)), PlainCaption(UiText(105)),
                                      PlainCaption(UiText(106)), PlainCaption(UiText(107)),
                                      PlainCaption(UiText(108))};
        QCOMPARE(order, expected);
    }

    void closingWhileRepliesPourInNeitherCrashesNorHangs()
    {
        // Four rounds close the window during a search after 150, 250, 350 and 450 ms, with 400
        // cameras answering.
        StartCameras(400);
        for (int round = 0; round < 4; ++round) {
            OpenWindow();
            QTest::qWait(150 + 100 * round);
            window->OnFind();
            window->done(QDialog::Rejected);
            window.reset();
        }
        // The simulator sent replies, so at least some closes took place while replies were
        // arriving.
        QVERIFY(simulator->Counters().repliesSent > 0);
    }
};

VISTREL_QTEST_PRIVATE_NETWORK_MAIN(MainWindowTest)

#include "main_window_net_test.moc"
