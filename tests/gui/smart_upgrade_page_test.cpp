// SPDX-License-Identifier: GPL-3.0-or-later
// The Smart Upgrade page without a job: its texts (the two explanations with
// five leading blanks) in each language, the preset account and password,
// the button following the selection, and Enter and Esc doing nothing.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "app/language.h"
#include "app/text_catalogue.h"
#include "gui/upgrade/smart_upgrade_page.h"

namespace {

// Looks up a text for an explicit language rather than the current one. It converts from UTF-8
// using the view's size, so a view without a terminating zero is still copied exactly.
QString Catalogue(int language, int index)
{
    const std::string_view found = TextIn(language, index);
    return QString::fromUtf8(found.data(), static_cast<qsizetype>(found.size()));
}

// Starts from ClearedRecord and sets only an address, a version and port 80. As the button test
// shows, that is enough for SetCurrentDevice to count it as a selected camera.
DeviceRecord Camera()
{
    DeviceRecord r = ClearedRecord();
    PutFieldText(r.szIP, "192.168.1.10");
    PutFieldText(r.szVersion, "48.53.210.12");
    r.nHttpPort = 80;
    return r;
}

}  // namespace

class SmartUpgradePageTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test function and each data row, so a row that switched to Chinese or
    // Japanese cannot leave later tests in that language.
    void cleanup() { SetLanguage(LANGUAGE_ENGLISH); }
    void texts_data();
    void texts();
    void presetAccountAndPassword();
    void buttonFollowsTheSelection();
    void enterAndEscDoNothing();
};

// One row per interface language. texts() runs once for each row, and cleanup restores English in
// between.
void SmartUpgradePageTest::texts_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("English") << int(LANGUAGE_ENGLISH);
    QTest::newRow("Chinese") << int(LANGUAGE_CHINESE);
    QTest::newRow("Japanese") << int(LANGUAGE_JAPANESE);
}

// Written at creation in the current language, and again by LoadTexts after a switch.
void SmartUpgradePageTest::texts()
{
    QFETCH(int, language);
    CDlgSmartUpgd page(nullptr);
    // The page is built before the switch, so every text compared below must come from LoadTexts
    // and not from construction.
    SetLanguage(language);
    page.LoadTexts();
    const QString blanks = QStringLiteral("     ");
    QCOMPARE(page.findChild<QLabel*>("introLabel")->text(), blanks + Catalogue(language, 77));
    QCOMPARE(page.findChild<QLabel*>("accountNoteLabel")->text(), blanks + Catalogue(language, 78));
    // The next two captions are looked up by content, not by object name. Any label of the page
    // showing each catalogue text is enough.
    QStringList labels;
    for (QLabel* label : page.findChildren<QLabel*>())
        labels << label->text();
    QVERIFY(labels.contains(Catalogue(language, 79)));
    QVERIFY(labels.contains(Catalogue(language, 80)));
    QCOMPARE(page.findChild<QPushButton*>("upgradeButton")->text(), Catalogue(language, 81));
    QCOMPARE(page.findChild<QGroupBox*>("logGroup")->title(), Catalogue(language, 82));
}

void SmartUpgradePageTest::presetAccountAndPassword()
{
    CDlgSmartUpgd page(nullptr);
    QCOMPARE(page.findChild<QLineEdit*>("accountEdit")->text(), QStringLiteral("admin"));
    QCOMPARE(page.findChild<QLineEdit*>("passwordEdit")->text(), QStringLiteral("413627"));
    // Normal echo mode means the password field shows its text instead of masking it.
    QCOMPARE(page.findChild<QLineEdit*>("passwordEdit")->echoMode(), QLineEdit::Normal);
    // A freshly built page starts with an empty operation log.
    QCOMPARE(page.findChild<QListWidget*>("operationLog")->count(), 0);
}

void SmartUpgradePageTest::buttonFollowsTheSelection()
{
    CDlgSmartUpgd page(nullptr);
    auto* button = page.findChild<QPushButton*>("upgradeButton");
    // With no device selected the button is disabled. Selecting a record enables it, and passing
    // nullptr disables it again.
    QVERIFY(!button->isEnabled());
    const DeviceRecord camera = Camera();
    page.SetCurrentDevice(&camera);
    QVERIFY(button->isEnabled());
    page.SetCurrentDevice(nullptr);
    QVERIFY(!button->isEnabled());
}

void SmartUpgradePageTest::enterAndEscDoNothing()
{
    CDlgSmartUpgd page(nullptr);
    const DeviceRecord camera = Camera();
    page.SetCurrentDevice(&camera);
    page.show();
    // Key clicks are sent only once the window is shown and exposed, so focus and key handling act
    // as they do in use.
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // Return, Enter and Escape are sent from every control that can hold focus. None of them may
    // start an upgrade or hide the page.
    for (const char* name : {"accountEdit", "passwordEdit", "upgradeButton", "operationLog"}) {
        auto* widget = page.findChild<QWidget*>(name);
        widget->setFocus();
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
            QTest::keyClick(widget, key);
    }
    // Nothing started, nothing closed.
    QVERIFY(!page.IsBusy());
    QVERIFY(page.isVisible());
    // An empty log adds to IsBusy being false: no job started and then ended within the key
    // clicks.
    QCOMPARE(page.findChild<QListWidget*>("operationLog")->count(), 0);
}

// Creates the application object and runs each private slot as a test, once per data row where it
// has one.
QTEST_MAIN(SmartUpgradePageTest)
#include "smart_upgrade_page_test.moc"
