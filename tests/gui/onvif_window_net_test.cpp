// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on a mixed site, inside the private network: our simulated
// cameras and simulated ONVIF cameras in one list, the account asked once per
// ONVIF camera, its settings read and changed through the device service, and
// the pages and the export for its row.
#include <QApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/language.h"
#include "app/onvif_rows.h"
#include "camera_simulator.h"
#include "gui/app/ui_text.h"
#include "gui/app/vistrel_dlg.h"
#include "gui/assign/assign_dialog.h"
#include "gui/pages/general_page.h"
#include "gui/pages/other_page.h"
#include "gui/upgrade/smart_upgrade_page.h"
#include "gui/widgets/xp_button.h"
#include "onvif_responder.h"
#include "res/string_table.h"
#include "../common/failing_thread_starts.h"
#include "loopback_adapter.h"
#include "private_network_qt_main.h"
#include "recording_prompt.h"

using namespace std::chrono_literals;

namespace {

// Copies the catalogue entry for index into a std::string, so it can be compared with the strings
// the recording prompt keeps or turned into a QString.
std::string Catalogue(int index)
{
    return std::string(text(index));
}

}  // namespace

// Each test gets a fresh site and window from init, and cleanup tears them down again, so no state
// carries from one test to the next.
class OnvifWindowTest : public QObject {
    Q_OBJECT

private:
    // Records every message shown and every question asked; tests check its shown and asked
    // vectors instead of real message boxes.
    std::shared_ptr<RecordingPrompt> prompt;
    // Handed to the window each time it asks for an account; tests change the password between
    // asks to act as a wrong or a corrected login.
    Credentials login;
    // Counts calls of askLogin, which is how the tests prove the account is asked only once per
    // ONVIF camera.
    int loginsAsked = 0;
    // Returned as-is by askExportPath; only the export test sets it.
    QString exportPath;
    // URLs the window asked to open, kept here so no browser is started.
    std::vector<QUrl> opened;
    std::unique_ptr<camsim::CameraSimulator> natives;
    std::unique_ptr<camsim::OnvifResponder> onvifs;
    // The ONVIF cameras as started; the responder's own list can change on apply, so tests match
    // its cameras to these by endpoint, not by address.
    std::vector<camsim::OnvifSimCamera> onvifCameras;
    std::unique_ptr<CVistrelDlg> window;

    // Two of ours at 127.0.1.1 and .2; ONVIF cameras at 127.0.0.50 and .51,
    // and one more at 127.0.1.2 (our second camera answering both).
    void StartSite()
    {
        std::vector<camsim::SimCamera> cameras = {camsim::DefaultCamera(1), camsim::DefaultCamera(2)};
        natives = std::make_unique<camsim::CameraSimulator>(std::move(cameras), camsim::SimulatorOptions{});
        std::string why;
        // QVERIFY2 shows the reason Start wrote into why when the simulator cannot start.
        QVERIFY2(natives->Start(&why), why.c_str());
        onvifCameras = camsim::MakeOnvifCameras(3);
        // The third ONVIF camera takes native camera 2's address, so the list must merge both into
        // one row; prefix 16 and gateway go with that address.
        onvifCameras[2].ip = "127.0.1.2";
        onvifCameras[2].prefix = 16;
        onvifCameras[2].gateway = "127.0.0.1";
        camsim::OnvifResponderOptions options;
        // A short simulated restart after a settings change keeps the apply tests inside their
        // timeouts.
        options.rebootTime = 300ms;
        onvifs = std::make_unique<camsim::OnvifResponder>(onvifCameras, options);
        QVERIFY2(onvifs->Start(&why), why.c_str());
    }

    void OpenWindow()
    {
        WindowServices services;
        services.prompt = prompt;
        // Counts the ask, fills given with the current login and returns true, so the window
        // always gets an account.
        services.askLogin = [this](QWidget*, Credentials& given) {
            ++loginsAsked;
            given = login;
            return true;
        };
        services.askExportPath = [this](QWidget*) { return exportPath; };
        services.openUrl = [this](const QUrl& url) {
            opened.push_back(url);
            return true;
        };
        services.readAdapters = [] { return std::vector<AdapterInfo>{LoopbackAdapter()}; };
        window = std::make_unique<CVistrelDlg>(services);
        window->show();
        // The discovery object must exist once the window is built, since tests read its probe
        // count.
        QVERIFY(window->OnvifDiscovery() != nullptr);
    }

    // Display text of a list cell; the tests use column 0 for the type, 1 for the name, 2 for the
    // address and 3 for the port.
    QString Cell(int row, int column)
    {
        return window->CameraList()->model()->data(window->CameraList()->model()->index(row, column)).toString();
    }

    // Linear scan of the address column; -1 when no row has the address, which tests use to prove
    // a row went away.
    int RowOf(const QString& address)
    {
        for (int row = 0; row < window->CameraList()->model()->rowCount(); ++row)
            if (Cell(row, 2) == address)
                return row;
        return -1;
    }

    // Waits up to ten seconds for four devices in the table (two native, two ONVIF-only, the third
    // ONVIF camera merged), then for the view's model, which follows the table a moment later.
    void WaitForMixedList()
    {
        QTRY_COMPARE_WITH_TIMEOUT(window->Table().Devices().size(), size_t{4}, 10000);
        QTRY_COMPARE(window->CameraList()->model()->rowCount(), 4);
    }

    // Clicks the centre of the row's name cell and waits until the table's selection has followed
    // the click.
    void ClickRow(int row)
    {
        QTableView* list = window->CameraList();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(row, 1)).center());
        QTRY_COMPARE(window->Table().Selected(), row);
    }

    // Null when the general page has no line edit with that object name.
    QLineEdit* PageField(const char* name)
    {
        return window->GeneralPage()->findChild<QLineEdit*>(QLatin1String(name));
    }

    // Reads the "text" property through QWidget so it works whatever widget type the address field
    // is; an empty string when the field is missing, so a comparison fails instead of crashing.
    QString PageAddress(const char* name)
    {
        QWidget* field = window->GeneralPage()->findChild<QWidget*>(QLatin1String(name));
        return field ? field->property("text").toString() : QString();
    }

    // Finds the button whose accessible name is the UI text for textId; null when none matches,
    // and callers dereference it directly.
    CXPButton* Button(int textId)
    {
        for (CXPButton* button : window->findChildren<CXPButton*>())
            if (button->accessibleName() == UiText(textId))
                return button;
        return nullptr;
    }

private slots:
    // Every test starts with an admin/admin account, a new prompt, zero login asks and no opened
    // URLs.
    void init()
    {
        prompt = std::make_shared<RecordingPrompt>();
        login = {QStringLiteral("admin"), QStringLiteral("admin")};
        loginsAsked = 0;
        opened.clear();
        StartSite();
        OpenWindow();
    }

    void cleanup()
    {
        // The window goes first, before the simulators it talks to are stopped; the language is
        // set back in case a test changed it.
        window.reset();
        if (onvifs)
            onvifs->Stop();
        onvifs.reset();
        if (natives)
            natives->Stop();
        natives.reset();
        SetLanguage(LANGUAGE_ENGLISH);
    }

    void mixedListHasOneRowPerCamera()
    {
        WaitForMixedList();
        const int first = RowOf(QStringLiteral("127.0.0.50"));
        QVERIFY(first >= 0);
        QCOMPARE(Cell(first, 0), QStringLiteral("ONVIF"));
        QCOMPARE(Cell(first, 1), QStringLiteral("ONVIF Camera 1"));
        QCOMPARE(Cell(first, 3), QStringLiteral("8000"));
        QVERIFY(RowOf(QStringLiteral("127.0.0.51")) >= 0);
        // Our second camera also answers WS-Discovery: one row, ours, with
        // the endpoint noted and no conflict mark.
        const int both = RowOf(QStringLiteral("127.0.1.2"));
        QVERIFY(both >= 0);
        QVERIFY(Cell(both, 0) != QStringLiteral("ONVIF"));
        QCOMPARE(window->Table().PairedEndpoint(window->Table().Devices()[static_cast<size_t>(both)]),
                 onvifCameras[2].endpoint);
        // Waiting lets a late conflict mark appear before column 0 is checked for having no
        // decoration.
        QTest::qWait(400);
        for (int row = 0; row < 4; ++row)
            QVERIFY(window->CameraList()->model()->data(window->CameraList()->model()->index(row, 0),
                                                        Qt::DecorationRole)
                        .isNull());
        // Find probes again and nothing changes.
        const unsigned probes = window->OnvifDiscovery()->ProbesSent();
        // Clicking the button with text 126 sends new probes; once the count has risen the row
        // count must still be four, so repeated answers add no rows.
        Button(126)->click();
        QTRY_VERIFY(window->OnvifDiscovery()->ProbesSent() > probes);
        QCOMPARE(window->CameraList()->model()->rowCount(), 4);
    }

    // Assign Addresses sends our own set request: ONVIF rows of a selection
    // are left out, and a selection of ONVIF rows only offers no assignment.
    void assignAddressesLeavesOnvifRowsOut()
    {
        WaitForMixedList();
        QItemSelectionModel* selection = window->CameraList()->selectionModel();
        // Clears the selection, then selects the whole row of each address.
        const auto select = [&](std::initializer_list<QString> addresses) {
            selection->clearSelection();
            for (const QString& address : addresses)
                selection->select(window->CameraList()->model()->index(RowOf(address), 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
        };
        // With only ONVIF rows selected, the action is disabled and no dialog is built.
        select({QStringLiteral("127.0.0.50"), QStringLiteral("127.0.0.51")});
        QVERIFY(!window->AssignAction()->isEnabled());
        QVERIFY(window->MakeAssignDialog() == nullptr);
        // With one ONVIF row and one native row selected, only the native row is kept for
        // assignment.
        select({QStringLiteral("127.0.0.50"), QStringLiteral("127.0.1.2")});
        QVERIFY(window->AssignAction()->isEnabled());
        const std::vector<DeviceRecord> chosen = window->AssignableSelection();
        QCOMPARE(chosen.size(), size_t{1});
        QCOMPARE(QString::fromStdString(std::string(FieldText(chosen[0].szIP))), QStringLiteral("127.0.1.2"));
    }

    void accountIsAskedOnceAndThePageShowsTheSettings()
    {
        WaitForMixedList();
        const int row = RowOf(QStringLiteral("127.0.0.51"));
        ClickRow(row);
        // The account is asked after the selection change, so the count is waited for rather than
        // read at once.
        QTRY_COMPARE(loginsAsked, 1);
        // Discovery knows the address and port; the mask comes from the camera.
        QCOMPARE(PageAddress("ipEdit"), QStringLiteral("127.0.0.51"));
        // The mask only arrives after the read from the camera, so it gets up to five seconds.
        QTRY_COMPARE_WITH_TIMEOUT(PageAddress("maskEdit"), QStringLiteral("255.255.255.0"), 5000);
        QCOMPARE(PageField("portEdit")->text(), QStringLiteral("8000"));
        QCOMPARE(PageAddress("gatewayEdit"), QStringLiteral("127.0.0.1"));
        QCOMPARE(PageAddress("dns1Edit"), QStringLiteral("127.0.0.53"));
        // The button with text 128 is enabled only after the read, so it is waited for; the one
        // with text 127 is then checked directly.
        QTRY_VERIFY(Button(128)->isEnabled());
        QVERIFY(Button(127)->isEnabled());

        // Firmware upgrades are not offered for it.
        auto* manual = window->OthersPage()->findChild<QPushButton*>(QStringLiteral("manualUpgradeButton"));
        auto* smart = window->SmartUpgradePage()->findChild<QPushButton*>(QStringLiteral("upgradeButton"));
        QVERIFY(manual && !manual->isEnabled());
        QVERIFY(smart && !smart->isEnabled());
        auto* note = window->OthersPage()->findChild<QLabel*>(QStringLiteral("unsupportedLabel"));
        QVERIFY(note && note->isVisibleTo(window->OthersPage()));
        QCOMPARE(note->text().toStdString(), Catalogue(TEXT_ONVIF_NO_UPGRADE));
        auto* smartNote = window->SmartUpgradePage()->findChild<QLabel*>(QStringLiteral("accountNoteLabel"));
        QVERIFY(smartNote && smartNote->text().contains(QString::fromUtf8(Catalogue(TEXT_ONVIF_NO_UPGRADE))));

        // Another camera, then back: the account was kept.
        ClickRow(RowOf(QStringLiteral("127.0.1.1")));
        QVERIFY(manual->isEnabled());
        QVERIFY(smart->isEnabled());
        QVERIFY(!note->isVisibleTo(window->OthersPage()));
        ClickRow(row);
        // The pause gives a second login request time to show up; the count stays one because the
        // account was kept for this camera.
        QTest::qWait(500);
        QCOMPARE(loginsAsked, 1);
        QTRY_COMPARE(PageAddress("maskEdit"), QStringLiteral("255.255.255.0"));
        QVERIFY(prompt->shown.empty());
    }

    void wrongPasswordIsSaidAndAskedAgain()
    {
        WaitForMixedList();
        // The wrong password is set before the click, so the first read fails and exactly one
        // message is shown.
        login.password = QStringLiteral("wrong");
        const int row = RowOf(QStringLiteral("127.0.0.50"));
        ClickRow(row);
        QTRY_COMPARE_WITH_TIMEOUT(prompt->shown.size(), size_t{1}, 5000);
        QCOMPARE(prompt->shown[0], std::string(text(124 - TEXT_ID_BASE)));
        // The pause checks the message is not repeated and the button stays disabled after a
        // failed read.
        QTest::qWait(300);
        QCOMPARE(prompt->shown.size(), size_t{1});
        QVERIFY(!Button(128)->isEnabled());
        // With the password corrected, moving away and back asks again, since the failed account
        // was not kept, and this time no new message appears.
        login.password = QStringLiteral("admin");
        ClickRow(RowOf(QStringLiteral("127.0.1.1")));
        ClickRow(row);
        QTRY_COMPARE(loginsAsked, 2);
        QTRY_COMPARE_WITH_TIMEOUT(PageAddress("maskEdit"), QStringLiteral("255.255.255.0"), 5000);
        QCOMPARE(prompt->shown.size(), size_t{1});
    }

    void applyMovesTheCameraAndWaitsForItsNewAddress()
    {
        WaitForMixedList();
        const int row = RowOf(QStringLiteral("127.0.0.50"));
        ClickRow(row);
        QTRY_VERIFY_WITH_TIMEOUT(Button(128)->isEnabled(), 5000);
        // Writes the new settings into the page as if typed, then applies them.
        window->GeneralPage()->ShowNetConfig(QStringLiteral("127.0.0.60"), QStringLiteral("255.255.255.0"),
                                             QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.53"), QString());
        window->OnApply();
        // The long timeout covers the set request, the simulated restart and the wait for the
        // camera at its new address.
        QTRY_COMPARE_WITH_TIMEOUT(prompt->shown.size(), size_t{1}, 25000);
        QCOMPARE(prompt->shown[0], std::string(text(123 - TEXT_ID_BASE)));
        QCOMPARE(loginsAsked, 1);
        // No question is asked because the new address is free.
        QVERIFY(prompt->asked.empty());
        bool moved = false;
        // Checks the responder itself: the first camera, found by endpoint, now has the new
        // address.
        for (const camsim::OnvifSimCamera& camera : onvifs->Cameras())
            moved = moved || (camera.endpoint == onvifCameras[0].endpoint && camera.ip == "127.0.0.60");
        QVERIFY(moved);
        // Rows appended reach the view a moment after the table.
        QTRY_VERIFY(RowOf(QStringLiteral("127.0.0.60")) >= 0);
        // The row at the old address is gone, not left beside the new one.
        QCOMPARE(RowOf(QStringLiteral("127.0.0.50")), -1);
    }

    // The adapter's network: the same address with the adapter's mask and
    // gateway; the camera restarts at its own address and is read back.
    void oneKeySetChangesTheCameraThroughOnvif()
    {
        WaitForMixedList();
        ClickRow(RowOf(QStringLiteral("127.0.0.51")));
        QTRY_VERIFY_WITH_TIMEOUT(Button(127)->isEnabled(), 5000);
        // One-key set asks one confirmation first and at once puts the adapter's mask into the
        // page.
        window->OnOneKeySet();
        QCOMPARE(prompt->asked.size(), size_t{1});  // "Are you sure?"
        QCOMPARE(PageAddress("maskEdit"), QStringLiteral("255.0.0.0"));
        QTRY_COMPARE_WITH_TIMEOUT(prompt->shown.size(), size_t{1}, 25000);
        QCOMPARE(prompt->shown[0], std::string(text(123 - TEXT_ID_BASE)));
        for (const camsim::OnvifSimCamera& camera : onvifs->Cameras()) {
            if (camera.endpoint == onvifCameras[1].endpoint) {
                QCOMPARE(camera.prefix, 8);
                QCOMPARE(camera.gateway, std::string("127.0.0.254"));
            }
        }
    }

    void applyOntoAnotherCameraIsWarnedFirst()
    {
        WaitForMixedList();
        ClickRow(RowOf(QStringLiteral("127.0.0.50")));
        QTRY_VERIFY_WITH_TIMEOUT(Button(128)->isEnabled(), 5000);
        // The new address is the other ONVIF camera's, so apply asks a question naming that
        // address.
        window->GeneralPage()->ShowNetConfig(QStringLiteral("127.0.0.51"), QStringLiteral("255.255.255.0"),
                                             QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.53"), QString());
        window->OnApply();
        QCOMPARE(prompt->asked.size(), size_t{1});
        QVERIFY(prompt->asked[0].find("127.0.0.51") != std::string::npos);
    }

    void exportAndWebPageUseTheRow()
    {
        WaitForMixedList();
        QTemporaryDir dir;
        // The file lies in a temporary folder that is removed when dir goes out of scope at the
        // end of the test.
        exportPath = dir.filePath(QStringLiteral("list.txt"));
        window->OnExport();
        std::ifstream file(exportPath.toStdString(), std::ios::binary);
        std::stringstream content;
        content << file.rdbuf();
        const std::string all = content.str();
        // Columns are padded with spaces to fixed widths, an empty last column is twenty spaces,
        // and lines end in CRLF; four newlines mean one line per row with no header.
        QVERIFY(all.find("ONVIF   ONVIF Camera 1      127.0.0.50          8000    " + std::string(20, ' ') + "\r\n") !=
                std::string::npos);
        QVERIFY(all.find("127.0.1.2") != std::string::npos);
        QCOMPARE(std::count(all.begin(), all.end(), '\n'), 4);

        const int row = RowOf(QStringLiteral("127.0.0.51"));
        ClickRow(row);
        QTest::mouseDClick(window->CameraList()->viewport(), Qt::LeftButton, {},
                           window->CameraList()->visualRect(window->CameraList()->model()->index(row, 1)).center());
        QTRY_COMPARE(opened.size(), size_t{1});
        QCOMPARE(opened[0].toString(), QStringLiteral("http://127.0.0.51:8000"));
    }

    // No thread for the read (the system is out of them): said, no crash.
    void readWithoutAThreadIsReported()
    {
        WaitForMixedList();
        {
            // While noThreads is in scope thread starts fail, so the click's read cannot start;
            // the message must begin with the read-failed text (rfind at 0 tests the prefix).
            FailingThreadStarts noThreads;
            ClickRow(RowOf(QStringLiteral("127.0.0.50")));
            QTRY_COMPARE(prompt->shown.size(), size_t{1});
        }
        QVERIFY(prompt->shown[0].rfind(Catalogue(TEXT_ONVIF_READ_FAILED), 0) == 0);
        QVERIFY(!Button(128)->isEnabled());
        // No call is left counted as running after the failed start.
        QCOMPARE(window->OnvifCalls().Running(), 0);
    }

    void byeTakesTheRowAway()
    {
        WaitForMixedList();
        // Stopping the responder makes both ONVIF-only rows go within five seconds; the merged
        // camera stays as a native row.
        onvifs->Stop();
        QTRY_COMPARE_WITH_TIMEOUT(window->CameraList()->model()->rowCount(), 2, 5000);
        QVERIFY(Cell(0, 0) != QStringLiteral("ONVIF"));
        QVERIFY(Cell(1, 0) != QStringLiteral("ONVIF"));
    }
};

VISTREL_QTEST_PRIVATE_NETWORK_MAIN(OnvifWindowTest)

#include "onvif_window_net_test.moc"
