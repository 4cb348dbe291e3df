// SPDX-License-Identifier: GPL-3.0-or-later
// The Others page: version, MAC and DDNS password of the selected camera, its
// own copy of the record, the Manual Upgrade button's states and signal, keys,
// language switches and what assistive tools see.
#include <QAccessible>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <cstring>

#include "app/language.h"
#include "app/text_catalogue.h"
#include "gui/pages/other_page.h"

namespace {

// Fixed address, given version and MAC, DDNS password copied into extra cut at DDNS_PASSWORD_SIZE
// with no terminator added, so a 40-byte password fills the 32-byte field; port and family are set
// so tests see the page's copy keeps fields it does not show.
DeviceRecord Camera(const char* version, std::initializer_list<uint8_t> mac, const QByteArray& ddnsPassword)
{
    DeviceRecord r = ClearedRecord();
    PutFieldText(r.szIP, "192.168.1.10");
    PutFieldText(r.szVersion, version);
    std::copy(mac.begin(), mac.end(), r.byMac);
    std::memcpy(r.extra + DDNS_PASSWORD_OFFSET, ddnsPassword.constData(),
                std::min<size_t>(DDNS_PASSWORD_SIZE, static_cast<size_t>(ddnsPassword.size())));
    r.nHttpPort = 80;
    r.nFamily = 3;
    return r;
}

// qFatal stops the run when the control is missing, so callers never check for null.
template <typename T>
T* Child(const QWidget& page, const char* name)
{
    T* child = page.findChild<T*>(QLatin1String(name));
    if (child == nullptr)
        qFatal("no control named %s", name);
    return child;
}

// Text of index in the given language rather than the current one, built from UTF-8 with the
// view's explicit length.
QString Catalogue(int language, int index)
{
    const std::string_view found = TextIn(language, index);
    return QString::fromUtf8(found.data(), static_cast<qsizetype>(found.size()));
}

// The label whose buddy is field, or null when no label points at it.
QLabel* LabelOf(const QWidget& page, const QWidget* field)
{
    for (QLabel* label : page.findChildren<QLabel*>())
        if (label->buddy() == field)
            return label;
    return nullptr;
}

// The three line edits in label order; index i pairs with texts[i] in the language test.
const char* const kFields[3] = {"versionEdit", "macEdit", "ddnsPasswordEdit"};

}  // namespace

class OtherPageTest : public QObject {
    Q_OBJECT

private slots:
    // Language tests change the language for the whole process, so it is set back after each test.
    void cleanup();
    void showsCamera_data();
    void showsCamera();
    void anotherCameraReplacesEverything();
    void noCameraClearsAndDisables();
    void manualUpgradeSignalledOnlyWithCamera();
    void enterAndEscSwallowed_data();
    void enterAndEscSwallowed();
    void languageSwitchRewritesTexts_data();
    void languageSwitchRewritesTexts();
    void accessibleNamesAndTabOrder();
};

void OtherPageTest::cleanup()
{
    SetLanguage(LANGUAGE_ENGLISH);
}

void OtherPageTest::showsCamera_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<QByteArray>("ddns");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("shownDdns");
    QTest::newRow("plain password") << QByteArray("48.53.210.12") << QByteArray("ddns-Pa55") << "00:1A:2B:3C:4D:5E"
                                    << "ddns-Pa55";
    // A password that fills its 32 bytes has no terminator: the field ends it.
    QTest::newRow("password filling its field")
        << QByteArray("3.1.0.1") << QByteArray(40, 'p') << "00:1A:2B:3C:4D:5E" << QString(32, 'p');
}

// Besides the texts, checks the password is shown in clear, every control is enabled and the
// page's copy of the record matches byte for byte up to and including the first byte of bSeen.
void OtherPageTest::showsCamera()
{
    QFETCH(QByteArray, version);
    QFETCH(QByteArray, ddns);
    const DeviceRecord camera = Camera(version.constData(), {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, ddns);
    CDlgOtherInfo page;
    page.SetCurrentDevice(&camera);
    QCOMPARE(Child<QLineEdit>(page, "versionEdit")->text(), QString::fromLatin1(version));
    QTEST(Child<QLineEdit>(page, "macEdit")->text(), "mac");
    auto* ddnsEdit = Child<QLineEdit>(page, "ddnsPasswordEdit");
    QTEST(ddnsEdit->text(), "shownDdns");
    QCOMPARE(ddnsEdit->echoMode(), QLineEdit::Normal);
    QCOMPARE(ddnsEdit->displayText(), ddnsEdit->text());
    for (QWidget* control : page.findChildren<QWidget*>())
        QVERIFY2(control->isEnabled(), qPrintable(control->objectName()));
    QCOMPARE(std::memcmp(&page.device(), &camera, offsetof(DeviceRecord, bSeen) + 1), 0);
}

// A second camera must replace each field, including an empty password and nFamily, which lies
// past the compared bytes.
void OtherPageTest::anotherCameraReplacesEverything()
{
    const DeviceRecord first = Camera("48.53.210.12", {0, 1, 2, 3, 4, 5}, "first");
    const DeviceRecord second = Camera("3.1.0.1", {0xAB, 0xCD, 0xEF, 0x01, 0x23, 0xFF}, "");
    CDlgOtherInfo page;
    page.SetCurrentDevice(&first);
    page.SetCurrentDevice(&second);
    QCOMPARE(Child<QLineEdit>(page, "versionEdit")->text(), QStringLiteral("3.1.0.1"));
    QCOMPARE(Child<QLineEdit>(page, "macEdit")->text(), QStringLiteral("AB:CD:EF:01:23:FF"));
    QCOMPARE(Child<QLineEdit>(page, "ddnsPasswordEdit")->text(), QString());
    QCOMPARE(std::memcmp(&page.device(), &second, offsetof(DeviceRecord, bSeen) + 1), 0);
    QCOMPARE(page.device().nFamily, second.nFamily);
}

// First pass on a page that never had a camera, second after a camera then nullptr; both must
// leave controls disabled, fields empty and the copy equal to a cleared record.
void OtherPageTest::noCameraClearsAndDisables()
{
    const DeviceRecord camera = Camera("48.53.210.12", {0, 1, 2, 3, 4, 5}, "secret");
    CDlgOtherInfo page;
    for (bool shownBefore : {false, true}) {
        if (shownBefore) {
            page.SetCurrentDevice(&camera);
            page.SetCurrentDevice(nullptr);
        }
        for (QWidget* control : page.findChildren<QWidget*>())
            QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
        for (const char* field : kFields)
            QCOMPARE(Child<QLineEdit>(page, field)->text(), QString());
        const DeviceRecord cleared = ClearedRecord();
        QCOMPARE(std::memcmp(&page.device(), &cleared, offsetof(DeviceRecord, bSeen) + 1), 0);
        QCOMPARE(page.device().nFamily, 0);
    }
}

// Clicking the disabled button before any camera emits nothing; after a camera is set one click
// gives one signal.
void OtherPageTest::manualUpgradeSignalledOnlyWithCamera()
{
    const DeviceRecord camera = Camera("48.53.210.12", {0, 1, 2, 3, 4, 5}, "secret");
    CDlgOtherInfo page;
    QSignalSpy requested(&page, &CDlgOtherInfo::manualUpgradeRequested);
    auto* button = Child<QPushButton>(page, "manualUpgradeButton");
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(requested.count(), 0);
    page.SetCurrentDevice(&camera);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(requested.count(), 1);
}

// Four controls times three keys gives twelve rows.
void OtherPageTest::enterAndEscSwallowed_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");
    for (const char* control : {"versionEdit", "macEdit", "ddnsPasswordEdit", "manualUpgradeButton"})
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
            QTest::addRow("%s %s", control,
                          key == Qt::Key_Return  ? "Return"
                          : key == Qt::Key_Enter ? "Enter"
                                                 : "Esc")
                << QString::fromLatin1(control) << int(key);
}

// The page sits in a dialog with a default button, which Return or Enter would normally press and
// Esc would close; the test expects no press, no upgrade signal, a visible dialog and result 0.
void OtherPageTest::enterAndEscSwallowed()
{
    QFETCH(QString, control);
    QFETCH(int, key);
    QDialog dialog;
    auto* page = new CDlgOtherInfo(&dialog);
    auto* defaultButton = new QPushButton(QStringLiteral("Default"), &dialog);
    defaultButton->setDefault(true);
    // Placed below the page so it does not cover the page's controls.
    defaultButton->move(0, page->height());
    QSignalSpy pressed(defaultButton, &QPushButton::clicked);
    QSignalSpy requested(page, &CDlgOtherInfo::manualUpgradeRequested);
    const DeviceRecord camera = Camera("48.53.210.12", {0, 1, 2, 3, 4, 5}, "secret");
    page->SetCurrentDevice(&camera);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));

    QWidget* target = Child<QWidget>(*page, control.toLatin1().constData());
    target->setFocus();
    // Focus must really be on the target, otherwise the key would reach another control.
    QCOMPARE(QApplication::focusWidget(), target);
    QTest::keyClick(target, Qt::Key(key));
    QCOMPARE(pressed.count(), 0);
    QCOMPARE(requested.count(), 0);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.result(), 0);
}

void OtherPageTest::languageSwitchRewritesTexts_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("Simplified Chinese") << LANGUAGE_CHINESE;
    QTest::newRow("Japanese") << LANGUAGE_JAPANESE;
    QTest::newRow("back to English") << LANGUAGE_ENGLISH;
}

// Switching first to a different language and loading proves LoadTexts rewrites the labels; the
// English row starts from Japanese.
void OtherPageTest::languageSwitchRewritesTexts()
{
    QFETCH(int, language);
    CDlgOtherInfo page;
    SetLanguage(language == LANGUAGE_ENGLISH ? LANGUAGE_JAPANESE : LANGUAGE_ENGLISH);
    page.LoadTexts();
    SetLanguage(language);
    page.LoadTexts();
    const int texts[3] = {43, 44, 45};  // "Version:", "MAC:", "DDNS Password:"
    for (int i = 0; i < 3; ++i) {
        QLabel* label = LabelOf(page, Child<QWidget>(page, kFields[i]));
        QVERIFY(label != nullptr);
        QCOMPARE(label->text(), Catalogue(language, texts[i]));
    }
    // The button's caption is catalogue entry 47 in the chosen language.
    QCOMPARE(Child<QPushButton>(page, "manualUpgradeButton")->text(), Catalogue(language, 47));
}

// Names are checked before any camera is set; then Tab from the first control visits the others
// and wraps back, since for i = 4 the index 4 % 4 is 0.
void OtherPageTest::accessibleNamesAndTabOrder()
{
    CDlgOtherInfo page;
    const std::pair<const char*, const char*> names[] = {{"versionEdit", "Version:"},
                                                         {"macEdit", "MAC:"},
                                                         {"ddnsPasswordEdit", "DDNS Password:"},
                                                         {"manualUpgradeButton", "Manual Upgrade"}};
    for (const auto& [control, name] : names) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(Child<QWidget>(page, control));
        QVERIFY2(accessible != nullptr, control);
        QCOMPARE(accessible->text(QAccessible::Name), QLatin1String(name));
    }
    const DeviceRecord camera = Camera("48.53.210.12", {0, 1, 2, 3, 4, 5}, "secret");
    page.SetCurrentDevice(&camera);
    page.show();
    QVERIFY(QTest::qWaitForWindowActive(&page));
    Child<QWidget>(page, names[0].first)->setFocus();
    for (size_t i = 1; i <= std::size(names); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QLatin1String(names[i % std::size(names)].first));
    }
}

QTEST_MAIN(OtherPageTest)
#include "other_page_test.moc"
