// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's Network Adapter box against the system's adapters, inside
// the private network: veth networks with a camera behind them made and
// removed while the window runs, followed through the real adapter monitor.
#include <QComboBox>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../discovery/camera_network.h"
#include "gui/app/adapter_choice.h"
#include "gui/app/ui_text.h"
#include "gui/app/vistrel_dlg.h"
#include "private_network_qt_main.h"
#include "recording_prompt.h"
#include "res/string_table.h"

namespace {

bool Shell(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

// A network with no camera: a veth pair whose both ends stay here.
bool AddEmptyNetwork(const std::string& adapter, const std::string& ip)
{
    return Shell("ip link add " + adapter + " type veth peer name " + adapter + "c && ip addr add " + ip +
                 "/24 dev " + adapter + " && ip link set " + adapter + "c up && ip link set " + adapter + " up");
}

int CountOf(const std::vector<std::string>& shown, const std::string& text)
{
    int count = 0;
    for (const std::string& s : shown)
        count += s == text ? 1 : 0;
    return count;
}

}  // namespace

class AdapterFollowTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_config;
    std::shared_ptr<RecordingPrompt> m_prompt;
    std::unique_ptr<CVistrelDlg> m_window;

    void OpenWindow()
    {
        m_prompt = std::make_shared<RecordingPrompt>();
        WindowServices services = DesktopServices();
        services.prompt = m_prompt;
        QVERIFY(services.followAdapters);
        m_window = std::make_unique<CVistrelDlg>(services);
        m_window->show();
    }

    QStringList Offered() const
    {
        QStringList items;
        for (int i = 0; i < m_window->AdapterBox()->count(); ++i)
            items << m_window->AdapterBox()->itemText(i).section(QLatin1Char(' '), 0, 0);
        return items;
    }

    QString Selected() const { return m_window->AdapterBox()->currentText().section(QLatin1Char(' '), 0, 0); }

    QString PanelAddress() const
    {
        for (QLineEdit* edit : m_window->findChildren<QLineEdit*>())
            if (edit->accessibleName() == PlainCaption(UiText(104)))
                return edit->text();
        return {};
    }

private slots:
    void initTestCase()
    {
        // The user's own settings are never read or written.
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        QCoreApplication::setOrganizationName(QStringLiteral("vistrel-test"));
        QCoreApplication::setApplicationName(QStringLiteral("adapter_follow_net_test"));
        QVERIFY2(QSettings().fileName().startsWith(m_config.path()), qPrintable(QSettings().fileName()));
    }

    void init() { QSettings().clear(); }

    void cleanup() { m_window.reset(); }

    // A laptop: a container bridge made first, a wired network with no
    // camera, then the one the cameras are on.
    void startsOnTheAdapterWhereCamerasAnswer()
    {
        QVERIFY(Shell("ip link add vgbr type bridge && ip addr add 172.18.0.1/16 dev vgbr && ip link set vgbr up"));
        QVERIFY(AddEmptyNetwork("vgq", "10.40.0.1"));
        CameraNetwork cameras("vgb", "10.41.0.1", "10.41.0.20", 0x41, false);
        QVERIFY(cameras.Ready());

        OpenWindow();
        QCOMPARE(Offered(), (QStringList{"vgbr", "vgq", "vgb"}));
        QVERIFY(m_window->ChoosingAdapter());
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->ChoosingAdapter(), 5000);
        QCOMPARE(Selected(), QStringLiteral("vgb"));
        QCOMPARE(PanelAddress(), QStringLiteral("10.41.0.1"));
        QTRY_COMPARE_WITH_TIMEOUT(m_window->Table().Devices().size(), size_t(1), 10000);
        QCOMPARE(QString::fromLatin1(m_window->Table().Devices()[0].szIP), QStringLiteral("10.41.0.20"));
        // The window's own choice is not the user's: nothing is remembered.
        QVERIFY(RememberedAdapter().empty());

        // The user picks the empty network: it is kept and wins at the next
        // start, without the short search.
        m_window->AdapterBox()->setCurrentIndex(1);
        emit m_window->AdapterBox()->activated(1);
        QCOMPARE(RememberedAdapter(), std::string("vgq"));
        QCOMPARE(PanelAddress(), QStringLiteral("10.40.0.1"));
        m_window.reset();
        OpenWindow();
        QVERIFY(!m_window->ChoosingAdapter());
        QCOMPARE(Selected(), QStringLiteral("vgq"));
        QTest::qWait(2500);
        QCOMPARE(m_window->Table().Devices().size(), size_t(0));
        m_window.reset();

        // A remembered adapter that is not there does not count.
        RememberAdapter("vgusb");
        OpenWindow();
        QVERIFY(m_window->ChoosingAdapter());
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->ChoosingAdapter(), 5000);
        QCOMPARE(Selected(), QStringLiteral("vgb"));
        m_window.reset();
        QVERIFY(Shell("ip link del vgbr && ip link del vgq"));
    }

    void followsAdaptersAndTheSelectedAddress()
    {
        CameraNetwork first("vga", "10.42.0.1", "10.42.0.20", 0x42, true);
        QVERIFY(first.Ready());
        OpenWindow();
        QCOMPARE(Offered(), QStringList{"vga"});
        QTRY_COMPARE_WITH_TIMEOUT(m_window->Table().Devices().size(), size_t(1), 10000);

        {
            // Plugged in while the window runs: offered, the selection stays.
            CameraNetwork plugged("vgu", "10.43.0.1", "10.43.0.20", 0x43, false);
            QVERIFY(plugged.Ready());
            QTRY_COMPARE_WITH_TIMEOUT(Offered(), (QStringList{"vga", "vgu"}), 5000);
            QCOMPARE(Selected(), QStringLiteral("vga"));
        }
        // Unplugged: no longer offered.
        QTRY_COMPARE_WITH_TIMEOUT(Offered(), QStringList{"vga"}, 5000);

        // The selected adapter loses its address: said once, the camera
        // ages out, the adapter stays selected.
        const std::string failure(text(122 - TEXT_ID_BASE));
        QVERIFY(Shell("ip addr del 10.42.0.1/24 dev vga"));
        QTRY_COMPARE_WITH_TIMEOUT(CountOf(m_prompt->shown, failure), 1, 8000);
        QTRY_COMPARE_WITH_TIMEOUT(m_window->Table().Devices().size(), size_t(0), 10000);
        QTest::qWait(4500);  // two more search rounds
        QCOMPARE(CountOf(m_prompt->shown, failure), 1);
        QCOMPARE(Offered(), QStringList{"vga"});
        QCOMPARE(Selected(), QStringLiteral("vga"));
        // Picked again meanwhile: still waiting for its address, nothing more said.
        emit m_window->AdapterBox()->activated(0);
        QCOMPARE(RememberedAdapter(), std::string("vga"));

        // Back: searching resumes by itself and the camera comes back.
        QVERIFY(Shell("ip addr add 10.42.0.1/24 dev vga"));
        QTRY_COMPARE_WITH_TIMEOUT(m_window->Table().Devices().size(), size_t(1), 10000);
        QCOMPARE(CountOf(m_prompt->shown, failure), 1);
        QCOMPARE(m_prompt->shown.size(), size_t(1));

        // Back with another address: discovery moves there, the panel follows.
        QVERIFY(Shell("ip addr del 10.42.0.1/24 dev vga && ip addr add 10.42.0.2/24 dev vga"));
        QTRY_COMPARE_WITH_TIMEOUT(PanelAddress(), QStringLiteral("10.42.0.2"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(m_window->Table().Devices().size(), size_t(1), 10000);
        QCOMPARE(Selected(), QStringLiteral("vga"));
    }
};

VISTREL_QTEST_PRIVATE_NETWORK_MAIN(AdapterFollowTest)
#include "adapter_follow_net_test.moc"
