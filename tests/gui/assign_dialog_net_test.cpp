// SPDX-License-Identifier: GPL-3.0-or-later
// The Assign Addresses dialog, offscreen inside the private network: opened
// from the list's selection, its preview and marks, a run against simulated
// cameras that share one factory address, a cancel and the export.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/assign_csv.h"
#include "app/language.h"
#include "camera_setting.h"
#include "camera_simulator.h"
#include "gui/app/vistrel_dlg.h"
#include "gui/assign/assign_dialog.h"
#include "gui/pages/catalogue_text.h"
#include "gui/widgets/ipv4_field.h"
#include "gui/widgets/xp_button.h"
#include "res/string_table.h"
#include "loopback_adapter.h"
#include "private_network_qt_main.h"
#include "recording_prompt.h"

namespace {

// Every simulated camera from StartCameras is put on this one address, so they all collide there
// until assigned; the export check expects it in the current-address column.
constexpr const char* kFactory = "127.0.9.9";

// Takes simulated camera k's default record and replaces only its IP, for building an AssignSite
// without a running simulator; the shared-MAC row calls it twice with k = 1 to list one camera
// under two addresses.
DeviceRecord Camera(size_t k, const char* ip)
{
    DeviceRecord record = camsim::DefaultCamera(k).record;
    PutFieldText(record.szIP, ip);
    return record;
}

// Fills the three range fields in turn; the tests read the preview straight after, so the dialog
// must recompute as each field changes.
void SetRange(CDlgAssign& dialog, const char* first, const char* mask, const char* gateway)
{
    dialog.FirstField()->setText(QString::fromLatin1(first));
    dialog.MaskField()->setText(QString::fromLatin1(mask));
    dialog.GatewayField()->setText(QString::fromLatin1(gateway));
}

// Binary mode keeps the CSV bytes as written, so the "\r\n" line endings the export test looks for
// survive.
std::string ReadFile(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

class AssignDialogTest : public QObject {
    Q_OBJECT

private:
    // Recreated in init for every test, with confirm false, so any question the dialog asks is
    // answered no unless a test changes it.
    std::shared_ptr<RecordingPrompt> prompt;
    // Counts askLogin calls; a run over several cameras must ask exactly once.
    int loginsAsked = 0;
    std::unique_ptr<camsim::CameraSimulator> simulator;
    std::unique_ptr<CVistrelDlg> window;

    // Cameras 1..count at the factory address; `settings` adds to camera K.
    void StartCameras(size_t count, const std::vector<std::pair<size_t, std::string>>& settings = {})
    {
        // Cameras are numbered from 1 and stored at index k - 1; a failed setting stops the test
        // with the simulator's reason as message.
        std::vector<camsim::SimCamera> cameras;
        for (size_t k = 1; k <= count; ++k) {
            cameras.push_back(camsim::DefaultCamera(k));
            std::string why;
            QVERIFY2(camsim::ApplyCameraSetting(cameras.back(), "ip", kFactory, &why), why.c_str());
        }
        // Each setting is split at its first '=' into name and value, so a value may itself
        // contain '='.
        for (const auto& [k, setting] : settings) {
            const size_t equals = setting.find('=');
            std::string why;
            QVERIFY2(camsim::ApplyCameraSetting(cameras[k - 1], setting.substr(0, equals), setting.substr(equals + 1),
                                                &why),
                     why.c_str());
        }
        // The simulator takes the camera list; it must start before the window opens, or the
        // window has nothing to discover.
        simulator = std::make_unique<camsim::CameraSimulator>(std::move(cameras), camsim::SimulatorOptions{});
        std::string why;
        QVERIFY2(simulator->Start(&why), why.c_str());
    }

    void OpenWindow()
    {
        // Login always succeeds as admin with an empty password, and the only adapter offered is
        // loopback, which is where the dialog's prefilled mask and gateway come from.
        WindowServices services;
        services.prompt = prompt;
        services.askLogin = [this](QWidget*, Credentials& login) {
            ++loginsAsked;
            login = {QStringLiteral("admin"), QString()};
            return true;
        };
        services.readAdapters = [] { return std::vector<AdapterInfo>{LoopbackAdapter()}; };
        window = std::make_unique<CVistrelDlg>(services);
        window->show();
    }

    // Waits first for the discovery table, then for the list view's model, because the view can
    // lag the table it shows.
    void WaitForRows(size_t rows)
    {
        QTRY_COMPARE_WITH_TIMEOUT(window->Table().Devices().size(), rows, 10000);
        QTRY_COMPARE(size_t(window->CameraList()->model()->rowCount()), rows);
    }

    // Clears, then selects whole rows; an empty vector leaves nothing selected, which disables the
    // assign command.
    void SelectRows(const std::vector<int>& rows)
    {
        QTableView* list = window->CameraList();
        list->selectionModel()->clearSelection();
        for (int row : rows)
            list->selectionModel()->select(list->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // The dialog for every listed camera, with the range 127.0.5.1/24.
    std::unique_ptr<CDlgAssign> DialogForAll(size_t cameras)
    {
        StartCameras(cameras);
        OpenWindow();
        WaitForRows(cameras);
        std::vector<int> rows;
        for (size_t row = 0; row < cameras; ++row)
            rows.push_back(static_cast<int>(row));
        SelectRows(rows);
        // Null when the window refuses to make a dialog, as with no selection; callers QVERIFY the
        // result before use.
        std::unique_ptr<CDlgAssign> dialog = window->MakeAssignDialog();
        if (!dialog)
            return nullptr;
        SetRange(*dialog, "127.0.5.1", "255.255.255.0", "127.0.5.254");
        dialog->show();
        return dialog;
    }

    // Both take a 1-based camera number and read the simulator's live state; a zero SetRequests is
    // taken to mean no set request reached that camera.
    std::string Address(size_t k) { return std::string(FieldText(simulator->Cameras().Get(k - 1).record.szIP)); }
    size_t SetRequests(size_t k) { return simulator->Cameras().Get(k - 1).lastSetRequest.size(); }

private slots:
    void init()
    {
        prompt = std::make_shared<RecordingPrompt>();
        prompt->confirm = false;
        loginsAsked = 0;
    }

    // The window is destroyed before the simulator stops; a test that never started cameras leaves
    // simulator null, hence the check.
    void cleanup()
    {
        window.reset();
        if (simulator)
            simulator->Stop();
        simulator.reset();
    }

    void commandFollowsTheSelectionAndOpensTheDialogForIt()
    {
        StartCameras(4);
        OpenWindow();
        WaitForRows(4);
        QAction* action = window->AssignAction();
        QVERIFY(action);
        QVERIFY(window->CameraList()->actions().contains(action));  // the list's context menu
        QCOMPARE(action->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
        // With no selection the command is disabled and no dialog can be made.
        QVERIFY(!action->isEnabled());
        QVERIFY(!window->MakeAssignDialog());

        // Selected as row 3 then row 1; the dialog must still list row 1 first.
        SelectRows({3, 1});
        QVERIFY(action->isEnabled());
        std::unique_ptr<CDlgAssign> dialog = window->MakeAssignDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->Model().rowCount(), 2);
        const std::vector<DeviceRecord>& devices = window->Table().Devices();
        // In list order, whatever order they were selected in.
        QCOMPARE(dialog->Model().index(0, AssignModel::ColumnMac).data().toString().toStdString(),
                 MacText(devices[1]));
        QCOMPARE(dialog->Model().index(1, AssignModel::ColumnMac).data().toString().toStdString(),
                 MacText(devices[3]));
        // Prefilled from the adapter.
        QCOMPARE(dialog->MaskField()->text(), QStringLiteral("255.0.0.0"));
        QCOMPARE(dialog->GatewayField()->text(), QStringLiteral("127.0.0.254"));
        dialog.reset();

        // The shortcut opens it modally; the page's other commands keep
        // acting on one camera.
        bool opened = false;
        // trigger() blocks inside the modal dialog's own event loop, so this zero-delay timer runs
        // only once that loop spins; it checks the modal widget is an assign dialog with two rows
        // and rejects it so trigger() returns, and opened stays false if no such dialog appeared.
        QTimer::singleShot(0, this, [&opened] {
            if (auto* open = qobject_cast<CDlgAssign*>(QApplication::activeModalWidget())) {
                opened = open->Model().rowCount() == 2;
                open->reject();
            }
        });
        window->activateWindow();
        action->trigger();
        QVERIFY(opened);

        SelectRows({});
        QVERIFY(!action->isEnabled());
    }

    void previewMarksProblems_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("gateway");
        QTest::addColumn<bool>("sharedMac");
        QTest::addColumn<QStringList>("planned");  // the new address per row
        QTest::addColumn<QList<int>>("marked");    // rows with a problem
        QTest::addColumn<int>("summaryText");       // a catalogue text the summary holds
        QTest::addColumn<bool>("startEnabled");

        const QList<int> none;
        QTest::newRow("ready") << "127.0.5.1" << "255.255.255.0" << "127.0.5.254" << false
                               << QStringList{"127.0.5.1", "127.0.5.3", "127.0.5.4"} << none << int(TEXT_ASSIGN_READY)
                               << true;
        QTest::newRow("subnet too small") << "127.0.5.1" << "255.255.255.252" << "" << false
                                          << QStringList{"127.0.5.1", "", ""} << QList<int>{1, 2}
                                          << int(TEXT_ASSIGN_SHORT) << false;
        QTest::newRow("gateway outside") << "127.0.5.1" << "255.255.255.0" << "127.0.6.1" << false
                                         << QStringList{"127.0.5.1", "127.0.5.3", "127.0.5.4"}
                                         << QList<int>{0, 1, 2} << int(TEXT_ASSIGN_PROBLEMS) << false;
        QTest::newRow("mask not a mask") << "127.0.5.1" << "255.0.255.0" << "" << false
                                         << QStringList{"", "", ""} << none << int(TEXT_ASSIGN_READY) << false;
        QTest::newRow("mac answers twice") << "127.0.5.1" << "255.255.255.0" << "127.0.5.254" << true
                                           << QStringList{"127.0.5.1", "127.0.5.3", "127.0.5.4"} << QList<int>{0}
                                           << int(TEXT_ASSIGN_PROBLEMS) << false;
    }

    // Three chosen cameras on the factory address; another device already
    // answers at 127.0.5.2, so the plan skips it without a mark.
    void previewMarksProblems()
    {
        QFETCH(QString, first);
        QFETCH(QString, mask);
        QFETCH(QString, gateway);
        QFETCH(bool, sharedMac);
        QFETCH(QStringList, planned);
        QFETCH(QList<int>, marked);
        QFETCH(int, summaryText);
        QFETCH(bool, startEnabled);

        AssignSite site;
        for (size_t k = 1; k <= 3; ++k)
            site.chosen.push_back(Camera(k, kFactory));
        site.listed = site.chosen;
        site.listed.push_back(Camera(9, "127.0.5.2"));
        if (sharedMac)
            site.listed.push_back(Camera(1, "127.0.7.7"));
        site.computerAddresses = {"127.0.0.1"};
        site.adapter = LoopbackAdapter();
        CDlgAssign dialog(site, prompt, nullptr);
        SetRange(dialog, first.toLatin1().constData(), mask.toLatin1().constData(),
                 gateway.toLatin1().constData());
        dialog.show();

        const AssignModel& model = dialog.Model();
        QCOMPARE(model.rowCount(), 3);
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(model.index(row, AssignModel::ColumnTo).data().toString(), planned[row]);
            // A row counts as marked when its result column has a decoration; its result text must
            // be non-empty exactly when it is marked.
            const bool mark = !model.index(row, AssignModel::ColumnResult).data(Qt::DecorationRole).isNull();
            QVERIFY2(mark == marked.contains(row), qPrintable(QStringLiteral("row %1: %2").arg(row).arg(
                                                       model.ResultText(row))));
            QCOMPARE(model.ResultText(row).isEmpty(), !mark);
        }
        // READY with Start disabled is the combination the mask row gives: the range fails as a
        // whole, so the test checks the preview's range message instead of per-row marks.
        if (summaryText == TEXT_ASSIGN_READY && !startEnabled) {
            // A range that is unusable as a whole is said once, in the summary.
            QVERIFY2(!dialog.Preview().range.empty(), qPrintable(dialog.Summary()->text()));
        } else {
            // The catalogue text is cut at its first '%', so only the part before any placeholder
            // has to appear in the summary.
            const QString expected = vistrel::CatalogueText(summaryText).section(QLatin1Char('%'), 0, 0);
            QVERIFY2(dialog.Summary()->text().contains(expected), qPrintable(dialog.Summary()->text()));
        }
        QCOMPARE(dialog.StartButton()->isEnabled(), startEnabled);

        // Mending the fields clears the marks at once.
        SetRange(dialog, "127.0.5.1", "255.255.255.0", "127.0.5.254");
        // Good fields enable Start again, except when a MAC answers twice, which no range can
        // mend.
        QCOMPARE(dialog.StartButton()->isEnabled(), !sharedMac);
    }

    void runMovesFactoryCamerasAndConfirmsEach()
    {
        std::unique_ptr<CDlgAssign> dialog = DialogForAll(6);
        QVERIFY(dialog);
        QVERIFY(dialog->StartButton()->isEnabled());
        AssignmentTimes times;
        // Two cameras in flight at a time; the progress bar still ends at one step per camera, six
        // in all.
        times.parallel = 2;
        dialog->SetTimes(times);
        QSignalSpy progress(dialog->Progress(), &QProgressBar::valueChanged);
        QSignalSpy ended(dialog.get(), &CDlgAssign::runEnded);
        QTest::mouseClick(dialog->StartButton(), Qt::LeftButton);
        QCOMPARE(loginsAsked, 1);  // one login for every camera
        QVERIFY(dialog->Running());
        QVERIFY(!dialog->StartButton()->isEnabled());
        QVERIFY(!dialog->FirstField()->isEnabled());
        QVERIFY(ended.wait(30000));

        QCOMPARE(dialog->Progress()->maximum(), 6);
        QCOMPARE(dialog->Progress()->value(), 6);
        // At least six, since valueChanged can also fire for values other than the per-camera
        // steps.
        QVERIFY(progress.count() >= 6);  // one step per camera as it was confirmed
        for (int row = 0; row < 6; ++row) {
            QVERIFY2(dialog->Model().Result(row) == AssignResult::Confirmed,
                     qPrintable(QStringLiteral("row %1: %2").arg(row).arg(dialog->Model().ResultText(row))));
            QCOMPARE(dialog->Model().ResultText(row), vistrel::CatalogueText(TEXT_ASSIGN_CONFIRMED));
        }
        for (size_t k = 1; k <= 6; ++k) {
            QCOMPARE(Address(k), "127.0.5." + std::to_string(k));
            QCOMPARE(FieldText(simulator->Cameras().Get(k - 1).record.szGateway), std::string_view("127.0.5.254"));
        }
        // The window kept listening meanwhile: it lists the cameras where they went.
        QTRY_VERIFY_WITH_TIMEOUT(
            [this] {
                size_t moved = 0;
                for (const DeviceRecord& device : window->Table().Devices())
                    moved += FieldText(device.szIP).substr(0, 8) == "127.0.5." ? 1 : 0;
                return moved == 6;
            }(),
            10000);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("plan.csv"));
        QVERIFY(dialog->ExportButton()->isEnabled());
        QVERIFY(dialog->ExportTo(path));
        const std::string csv = ReadFile(path);
        QVERIFY2(csv.find(",127.0.9.9,127.0.5.6,confirmed\r\n") != std::string::npos, csv.c_str());
        // Exporting into a directory that does not exist must fail.
        QVERIFY(!dialog->ExportTo(dir.filePath(QStringLiteral("missing/plan.csv"))));
        // Exactly one message was shown over the whole test.
        QCOMPARE(prompt->shown.size(), size_t(1));
    }

    void cancelLeavesQueuedCamerasUntouched()
    {
        std::unique_ptr<CDlgAssign> dialog = DialogForAll(5);
        QVERIFY(dialog);
        AssignmentTimes times;
        // With two in flight, at most two cameras can have a set request out when Cancel is
        // pressed straight after Start.
        times.parallel = 2;
        dialog->SetTimes(times);
        QSignalSpy ended(dialog.get(), &CDlgAssign::runEnded);
        QTest::mouseClick(dialog->StartButton(), Qt::LeftButton);
        QVERIFY(dialog->Running());

        // Closing asks first; no keeps the run going.
        prompt->confirm = false;
        // Closing mid-run asks once; answering no keeps the dialog open and the run going.
        dialog->reject();
        QCOMPARE(prompt->asked.size(), size_t(1));
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->Running());

        // Cancelled before any set reply can be back, so only the first two
        // cameras can have left; the rest stay queued and untouched.
        QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
        // Cancel disables itself and the summary says the run is stopping until runEnded arrives.
        QVERIFY(!dialog->CancelButton()->isEnabled());
        QCOMPARE(dialog->Summary()->text(), vistrel::CatalogueText(TEXT_ASSIGN_STOPPING));
        QVERIFY(ended.wait(30000));
        size_t notSent = 0;
        for (size_t k = 1; k <= 5; ++k) {
            const int row = static_cast<int>(k - 1);
            const std::optional<AssignResult> result = dialog->Model().Result(row);
            QVERIFY(result);
            // A camera that received no set request must be NotSent, say so, and still sit on the
            // factory address; any camera that was sent to must end Confirmed.
            if (SetRequests(k) == 0) {
                QCOMPARE(*result, AssignResult::NotSent);
                QCOMPARE(dialog->Model().ResultText(row), vistrel::CatalogueText(TEXT_ASSIGN_NOT_SENT));
                QCOMPARE(Address(k), std::string(kFactory));
                ++notSent;
            } else {
                // Sent before the cancel: the run waited for its confirmation.
                QCOMPARE(*result, AssignResult::Confirmed);
            }
        }
        QVERIFY2(notSent >= 3, qPrintable(QString::number(notSent)));
        QVERIFY(!dialog->Running());
        // With no run going, closing asks nothing, so the question count stays at one.
        dialog->reject();  // nothing runs now: no question
        QCOMPARE(prompt->asked.size(), size_t(1));
    }

    void closingMidRunStopsItWhenConfirmed()
    {
        std::unique_ptr<CDlgAssign> dialog = DialogForAll(3);
        QVERIFY(dialog);
        QTest::mouseClick(dialog->StartButton(), Qt::LeftButton);
        QVERIFY(dialog->Running());
        // Answering yes this time lets the close go through: the dialog hides and the run stops.
        prompt->confirm = true;
        dialog->reject();
        QCOMPARE(prompt->asked.size(), size_t(1));
        QVERIFY(!dialog->isVisible());
        QVERIFY(!dialog->Running());
    }

    void keyboardAndNames_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("English") << int(LANGUAGE_ENGLISH);
        QTest::newRow("Chinese") << int(LANGUAGE_CHINESE);
        QTest::newRow("Japanese") << int(LANGUAGE_JAPANESE);
    }

    // Tab goes row by row through the fields, then the table and the buttons;
    // every field has a label with its own mnemonic and an accessible name.
    void keyboardAndNames()
    {
        QFETCH(int, language);
        // The language is set only while the dialog is built, so its texts and mnemonics come from
        // that language; English is restored at once so later tests are not affected.
        SetLanguage(language);
        AssignSite site;
        site.chosen = {Camera(1, kFactory)};
        site.listed = site.chosen;
        site.adapter = LoopbackAdapter();
        CDlgAssign dialog(site, prompt, nullptr);
        dialog.show();
        SetLanguage(LANGUAGE_ENGLISH);

        const QStringList expected = {"firstField", "maskField",  "gatewayField", "orderBox",
                                      "dns1Field",  "dns2Field",  "planTable",    "startButton",
                                      "exportButton", "closeButton"};
        QStringList chain;
        // Follows the focus chain from the first field, keeping enabled, tab-focusable, named
        // widgets, until it comes back round; the 20-widget cap ends the loop if the chain never
        // returns.
        QWidget* widget = dialog.FirstField();
        do {
            if (widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) && !widget->objectName().isEmpty())
                chain << widget->objectName();
            widget = widget->nextInFocusChain();
        } while (widget != dialog.FirstField() && chain.size() < 20);
        QCOMPARE(chain, expected);

        QSet<QChar> mnemonics;
        for (QLabel* label : dialog.findChildren<QLabel*>()) {
            if (!label->buddy())
                continue;
            // Each label with a buddy must have a '&' followed by a character; that character,
            // lowercased, must be unique among the labels, and its buddy must carry an accessible
            // name with no '&'.
            const int amp = label->text().indexOf(QLatin1Char('&'));
            QVERIFY2(amp >= 0 && amp + 1 < label->text().size(), qPrintable(label->text()));
            const QChar key = label->text().at(amp + 1).toLower();
            QVERIFY2(!mnemonics.contains(key), qPrintable(label->text()));
            mnemonics.insert(key);
            QVERIFY(!label->buddy()->accessibleName().isEmpty());
            QVERIFY(!label->buddy()->accessibleName().contains(QLatin1Char('&')));
        }
        // Six labelled fields in all, each with its own mnemonic.
        QCOMPARE(mnemonics.size(), 6);
        for (CXPButton* button : dialog.findChildren<CXPButton*>())
            QVERIFY(!button->accessibleName().isEmpty());
    }

    // Quoting rules: a comma, quote or line break wraps the field in quotes and doubles inner
    // quotes; a leading '=' or '+' gets an apostrophe, and the formula row is also quoted because
    // of its inner quotes.
    void exportQuotesAndDisarmsFields_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << "Gate 1" << "Gate 1";
        QTest::newRow("comma") << "Gate, east" << "\"Gate, east\"";
        QTest::newRow("quote") << "The \"big\" one" << "\"The \"\"big\"\" one\"";
        QTest::newRow("formula") << "=HYPERLINK(\"x\")" << "\"'=HYPERLINK(\"\"x\"\")\"";
        QTest::newRow("plus") << "+1" << "'+1";
        QTest::newRow("line break") << "a\nb" << "\"a\nb\"";
    }

    void exportQuotesAndDisarmsFields()
    {
        QFETCH(QString, name);
        QFETCH(QString, written);
        // One row through AssignCsvText gives the header line then that row, both ending in CRLF,
        // and only the name field varies.
        const std::string text =
            AssignCsvText({{name.toStdString(), "02:56:53:00:00:01", "127.0.9.9", "127.0.5.1", "confirmed"}});
        QCOMPARE(QString::fromStdString(text),
                 QStringLiteral("Name,MAC,Current address,New address,Result\r\n") + written +
                     QStringLiteral(",02:56:53:00:00:01,127.0.9.9,127.0.5.1,confirmed\r\n"));
    }
};

// Runs the test object through the private-network main, inside which the simulated cameras are
// discovered.
VISTREL_QTEST_PRIVATE_NETWORK_MAIN(AssignDialogTest)

#include "assign_dialog_net_test.moc"
