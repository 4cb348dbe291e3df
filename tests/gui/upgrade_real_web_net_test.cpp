// SPDX-License-Identifier: GPL-3.0-or-later
// The upgrade windows against real web servers (lighttpd, busybox httpd)
// playing a camera: each ending the engine reaches shows as its own text,
// and no error page of the server passes for the camera's answer.
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include <memory>
#include <string>

#include "app/language.h"
#include "app/text_catalogue.h"
#include "cgi/upgrade_types.h"
#include "common/real_web_server.h"
#include "gui/upgrade/manual_upgrade_dialog.h"
#include "gui/upgrade/smart_upgrade_page.h"
#include "private_network_qt_main.h"
#include "res/string_table.h"
#include "support/scaled_clock.h"

namespace {

// A restart of 45 s lasts a quarter of a second.
constexpr uint32_t kScale = 200;

// Looks up a text in the current language, which stays at the default because these tests never
// call SetLanguage.
QString Catalogue(int index)
{
    const std::string_view found = text(index);
    return QString::fromUtf8(found.data(), static_cast<qsizetype>(found.size()));
}

// The text before "%s" of a catalogue text that fills in a value.
QString Lead(int index)
{
    // If the text has no %s, indexOf gives -1 and left(-1) returns the whole text.
    const QString text = Catalogue(index);
    return text.left(text.indexOf(QStringLiteral("%s")));
}

// Keeps each shown message as a QString so tests can count the messages and check how they start.
// Every question is confirmed.
class Prompt final : public IPrompt {
public:
    void ShowPrompt(std::string_view message, PromptIcon) override
    {
        shown << QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
    }
    bool AskConfirm(std::string_view) override { return true; }
    QStringList shown;
};

DeviceRecord CameraAt(const std::string& address)
{
    DeviceRecord record = ClearedRecord();
    PutFieldText(record.szIP, address);
    record.nHttpPort = 80;
    PutFieldText(record.szVersion, "1.2.3.4");
    return record;
}

// A temporary firmware file.
class FirmwareFile {
public:
    // mkstemps replaces the six X's and keeps the 4-character .bin suffix, leaving the chosen name
    // in name. The file is filled with 3000 identical bytes.
    FirmwareFile()
    {
        char name[] = "/tmp/vistrel-real-fw-XXXXXX.bin";
        const int fd = mkstemps(name, 4);
        m_path = name;
        if (fd >= 0) {
            const std::string bytes(3000, '\x5a');
            if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
                qWarning("short write");
            close(fd);
        }
    }
    // The file is removed when the object goes out of scope, whether the test passed or not.
    ~FirmwareFile() { unlink(m_path.c_str()); }
    QString Path() const { return QString::fromStdString(m_path); }

private:
    std::string m_path;
};

}  // namespace

class UpgradeRealWebTest : public QObject {
    Q_OBJECT

private slots:
    void manualEndings_data();
    void manualEndings();
    void smartUpgradeToTheServersVersion_data();
    void smartUpgradeToTheServersVersion();

private:
    // Starts the server of the row's kind, or skips the row where it is missing.
    bool StartServer(RealServerKind kind);
    UpgradeEnvironment Environment() const;

    // Replaced by each StartServer, which destroys the previous row's server at that point.
    std::unique_ptr<RealWebServer> m_server;
    // Shared with every window through Environment. StartServer clears its messages at the start
    // of each row.
    std::shared_ptr<Prompt> m_prompt = std::make_shared<Prompt>();
    ScaledClock m_clock{kScale};
};

// Uses qSkip and qFail, which, unlike QSKIP and QFAIL, do not return from the test. The bool
// result lets the caller return itself.
bool UpgradeRealWebTest::StartServer(RealServerKind kind)
{
    m_prompt->shown.clear();
    const std::string missing = RealServerMissing(kind);
    if (!missing.empty()) {
        QTest::qSkip(missing.c_str(), __FILE__, __LINE__);
        return false;
    }
    m_server = std::make_unique<RealWebServer>(kind, kind == RealServerKind::Lighttpd ? "127.0.4.1" : "127.0.4.2");
    std::string why;
    if (!m_server->Start(&why)) {
        QTest::qFail(why.c_str(), __FILE__, __LINE__);
        return false;
    }
    return true;
}

UpgradeEnvironment UpgradeRealWebTest::Environment() const
{
    UpgradeEnvironment env;
    env.serverBase = m_server->BaseUrl();
    // const_cast is needed because Environment is const while env.clock takes a non-const pointer.
    // The clock is a member, so it lives as long as the test object.
    env.clock = const_cast<ScaledClock*>(&m_clock);
    env.prompt = m_prompt;
    return env;
}

// Each value selects how manualEndings sets up the server, and whether the upload should reach a
// restart.
enum class Ending { NewVersion, SameVersion, WrongAccount, ErrorPage, NoVersion };
Q_DECLARE_METATYPE(Ending)
Q_DECLARE_METATYPE(RealServerKind)

void UpgradeRealWebTest::manualEndings_data()
{
    QTest::addColumn<RealServerKind>("kind");
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<QString>("text");  // the final box's text starts so
    for (const RealServerKind kind : {RealServerKind::Lighttpd, RealServerKind::Busybox}) {
        const char* server = RealServerName(kind);
        QTest::addRow("%s, new version", server) << kind << Ending::NewVersion << Catalogue(75);
        QTest::addRow("%s, same version", server)
            << kind << Ending::SameVersion << Catalogue(TEXT_SAME_VERSION).replace("%s", "1.2.3.4");
        QTest::addRow("%s, wrong account", server) << kind << Ending::WrongAccount << Catalogue(23);
        // The error-page text is checked only up to its lead text followed by 500.
        QTest::addRow("%s, error page", server) << kind << Ending::ErrorPage << Lead(TEXT_HTTP_STATUS) + "500";
        QTest::addRow("%s, no version", server) << kind << Ending::NoVersion << Catalogue(TEXT_NO_VERSION);
    }
}

void UpgradeRealWebTest::manualEndings()
{
    QFETCH(RealServerKind, kind);
    QFETCH(Ending, ending);
    QFETCH(QString, text);
    if (!StartServer(kind))
        return;
    // Only the new-version row gets a version to report after the restart. Every other row gets an
    // empty string.
    m_server->SetNextVersion(ending == Ending::NewVersion ? "1.2.3.5" : "");
    // The server demands an account other than the one the dialog sends, which is admin with an
    // empty password.
    if (ending == Ending::WrongAccount)
        m_server->SetAccount("admin", "secret");
    if (ending == Ending::ErrorPage)
        m_server->SetStatusMode(StatusMode::Status500);
    if (ending == Ending::NoVersion)
        m_server->SetStatusMode(StatusMode::NoVersion);
    FirmwareFile file;
    CManualUpgd dialog(CameraAt(m_server->Address()), QStringLiteral("admin"), QString(), nullptr, nullptr,
                       Environment(), [&](QWidget*) { return file.Path(); });
    dialog.findChild<QRadioButton*>("systemRadio")->click();
    dialog.findChild<QPushButton*>("openButton")->click();
    // A zero-delay single shot queues the click, so the upgrade starts inside exec's event loop. A
    // click made before exec would run with no loop yet.
    QTimer::singleShot(0, dialog.findChild<QPushButton*>("upgradeButton"), &QPushButton::click);
    // The dialog ends accepted for every ending, including the failing ones.
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(m_prompt->shown.size(), 1);
    // startsWith allows the message to go on past the expected start. On failure the actual
    // message is printed.
    QVERIFY2(m_prompt->shown.first().startsWith(text), qPrintable(m_prompt->shown.first()));
    // Only a camera that took the file got it.
    const bool uploaded = ending == Ending::NewVersion || ending == Ending::SameVersion;
    // Restarts is 1 only for the endings that uploaded the file, and 0 for the wrong account, the
    // error page and the missing version.
    QCOMPARE(m_server->Restarts(), size_t(uploaded ? 1 : 0));
}

void UpgradeRealWebTest::smartUpgradeToTheServersVersion_data()
{
    QTest::addColumn<RealServerKind>("kind");
    QTest::newRow("lighttpd") << RealServerKind::Lighttpd;
    QTest::newRow("busybox httpd") << RealServerKind::Busybox;
}

void UpgradeRealWebTest::smartUpgradeToTheServersVersion()
{
    QFETCH(RealServerKind, kind);
    if (!StartServer(kind))
        return;
    m_server->SetNextVersion("1.2.3.5");
    QVERIFY(m_server->PutFile("firmware/1.2.3.4/cn", "{\"name\": \"1.2.3.5\", \"download_server\": \"127.0.4.9\", "
                                                     "\"download_file\": \"/firmware/1.2.3.5.bin\"}\n"));
    CDlgSmartUpgd page(nullptr, nullptr, Environment());
    const DeviceRecord camera = CameraAt(m_server->Address());
    page.SetCurrentDevice(&camera);
    page.findChild<QLineEdit*>("passwordEdit")->setText(QString());
    // The spy is created before StartUpgrade, so an upgradeEnded emitted early is not missed.
    QSignalSpy ended(&page, &CDlgSmartUpgd::upgradeEnded);
    page.StartUpgrade();
    QVERIFY(ended.wait(30000));
    auto* log = page.findChild<QListWidget*>("operationLog");
    QVERIFY(log->count() > 0);
    // The last log line's UserRole must be UPGD_ST_DONE, and the server must now report the new
    // version.
    QCOMPARE(log->item(log->count() - 1)->data(Qt::UserRole).toInt(), UPGD_ST_DONE);
    QCOMPARE(m_server->Version(), std::string("1.2.3.5"));
}

// Wraps this test class in the main that refuses to run outside the private network.
VISTREL_QTEST_PRIVATE_NETWORK_MAIN(UpgradeRealWebTest)

#include "upgrade_real_web_net_test.moc"
