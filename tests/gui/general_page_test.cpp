// SPDX-License-Identifier: GPL-3.0-or-later
// The General page: what it shows of a camera, what it writes back into a
// record (and what it refuses or keeps), the port arrows, the Open button,
// keys, language switches and what assistive tools see.
#include <QAccessible>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/language.h"
#include "app/text_catalogue.h"
#include "res/string_table.h"
#include "gui/pages/general_page.h"
#include "gui/widgets/ipv4_field.h"
#include "gui/widgets/limit_edit.h"
#include "gui/widgets/up_down.h"
#include "gui/widgets/xp_button.h"

using vistrel::Ipv4Field;
using vistrel::UpDownControl;

namespace {

// The order is IP, mask, gateway, primary DNS, secondary DNS; showsCamera indexes its expected
// addresses in this order, and ShowNetConfig takes its arguments in the same order.
const char* const kAddressFields[5] = {"ipEdit", "maskEdit", "gatewayEdit", "dns1Edit", "dns2Edit"};

// A camera whose every byte the page does not show is set to something, so a
// stray write shows up.
DeviceRecord Camera(const char* ip = "192.168.1.10", uint16_t port = 8080, uint8_t dhcp = 0)
{
    // The record starts from ClearedRecord, and then every field gets a value. Bytes the page
    // never shows still get distinct non-zero values, so a save that touches any of them changes
    // the compared bytes.
    DeviceRecord r = ClearedRecord();
    PutFieldText(r.szIP, ip);
    PutFieldText(r.szMask, "255.255.255.0");
    PutFieldText(r.szGateway, "192.168.1.1");
    PutFieldText(r.szDns1, "8.8.8.8");
    PutFieldText(r.szDns2, "8.8.4.4");
    const uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    std::memcpy(r.byMac, mac, 6);
    r.nHttpPort = port;
    PutFieldText(r.szUID, "VSTA-123456-ABCDE");
    PutFieldText(r.szName, "Caf\xC3\xA9 \xE5\x89\x8D\xE5\x8F\xB0");  // "Café 前台"
    PutFieldText(r.szVersion, "48.53.210.12");
    PutFieldText(r.szAccount, "operator");
    PutFieldText(r.szPassword, "secret");
    r.byReserved1 = 0x5A;
    r.byDhcp = dhcp;
    // Each reserved byte gets its own value (0xA0, 0xA1, …) and each extra byte gets i * 7 + 1 (1,
    // 8, 15, …, wrapping in uint8_t). A byte moved or zeroed by a save therefore cannot look
    // unchanged.
    for (size_t i = 0; i < sizeof r.byReserved2; ++i)
        r.byReserved2[i] = static_cast<uint8_t>(0xA0 + i);
    for (size_t i = 0; i < sizeof r.extra; ++i)
        r.extra[i] = static_cast<uint8_t>(i * 7 + 1);
    // Bytes compares bSeen and nFamily separately, so both get values that a cleared record would
    // not have.
    r.bSeen = 1;
    r.nFamily = 3;
    return r;
}

// The record's bytes, padding left out (the compiler need not copy it).
QByteArray Bytes(const DeviceRecord& r)
{
    // Copies from the start of the record up to and including the first byte of bSeen, then
    // appends nFamily on its own. The gap between the two is never compared.
    QByteArray bytes(reinterpret_cast<const char*>(&r), offsetof(DeviceRecord, bSeen) + 1);
    bytes.append(reinterpret_cast<const char*>(&r.nFamily), sizeof r.nFamily);
    return bytes;
}

// findChild searches all descendants by object name. A missing name aborts the whole run through
// qFatal rather than handing a null pointer to the checks.
template <typename T>
T* Child(const QWidget& page, const char* name)
{
    T* child = page.findChild<T*>(QLatin1String(name));
    if (child == nullptr)
        qFatal("no control named %s", name);
    return child;
}

// The qualified call picks QLineEdit's own text(), so it reads the characters on screen even when
// called through an Ipv4Field.
QString Shown(const QLineEdit* edit)
{
    return edit->QLineEdit::text();
}

// The catalogue text that a label or button of the page should carry.
QString Catalogue(int language, int index)
{
    // The view is converted with its explicit size, so the catalogue entry need not end in a null
    // byte.
    const std::string_view found = TextIn(language, index);
    return QString::fromUtf8(found.data(), static_cast<qsizetype>(found.size()));
}

// Returns the first label whose buddy is the field, or nullptr when none is. The language test
// then reports the field's name.
QLabel* LabelOf(const QWidget& page, const QWidget* field)
{
    for (QLabel* label : page.findChildren<QLabel*>())
        if (label->buddy() == field)
            return label;
    return nullptr;
}

// Gathers the twelve named controls, then every QLabel on the page. The enabled-state checks walk
// this list.
QList<QWidget*> Controls(const QWidget& page)
{
    QList<QWidget*> controls;
    for (const char* name : {"nameEdit", "portEdit", "portUpDown", "networkCombo", "ipEdit", "maskEdit",
                             "gatewayEdit", "dns1Edit", "dns2Edit", "uidEdit", "webEdit", "openButton"})
        controls.append(Child<QWidget>(page, name));
    for (QLabel* label : page.findChildren<QLabel*>())
        controls.append(label);
    return controls;
}

// Picks a network type the way a user does, with the keyboard on the list.
void ChooseNetworkType(CDlgBasicInfo& page, int index)
{
    // Focuses the list and picks the arrow key once, from the current index. From -1, which is
    // what an unknown network type shows, Down is used. If a key press leaves the index where it
    // was (a disabled list, or the end of the list), qFatal stops the run instead of looping
    // forever.
    auto* combo = Child<QComboBox>(page, "networkCombo");
    combo->setFocus();
    const Qt::Key key = index > combo->currentIndex() ? Qt::Key_Down : Qt::Key_Up;
    while (combo->currentIndex() != index) {
        const int before = combo->currentIndex();
        QTest::keyClick(combo, key);
        if (combo->currentIndex() == before)
            qFatal("the list does not move to %d", index);
    }
}

}  // namespace

class GeneralPageTest : public QObject {
    Q_OBJECT

private slots:
    // Several tests switch the global language with SetLanguage, so English is restored after
    // every test function and row.
    void cleanup();

    void showsCamera_data();
    void showsCamera();
    void noCameraEmptiesAndDisables();
    void networkTypeChoiceSwitchesAddressFields();

    void portArrows_data();
    void portArrows();

    void saveKeepsEveryOtherByte();
    void saveWritesEditedFields_data();
    void saveWritesEditedFields();
    void portOutsideRangeRefused_data();
    void portOutsideRangeRefused();
    void nameSaved_data();
    void nameSaved();
    void unknownNetworkTypeKeptUnlessChosen();

    void showNetConfigWritesOnlyAddresses();
    void openUsesOpener_data();
    void openUsesOpener();
    void enterAndEscSwallowed_data();
    void enterAndEscSwallowed();

    void languageSwitchRewritesTextsAndKeepsType_data();
    void languageSwitchRewritesTextsAndKeepsType();
    void accessibleNamesAndTabOrder();
    void conflictLineAboveTheFields_data();
    void conflictLineAboveTheFields();
};

void GeneralPageTest::cleanup()
{
    SetLanguage(LANGUAGE_ENGLISH);
}

void GeneralPageTest::showsCamera_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("dhcp");
    QTest::addColumn<QString>("web");
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<bool>("addressesEnabled");
    // Port 80 is left out of the web address, and other ports are appended. A byDhcp of 1 selects
    // the second entry and disables the address fields. A value of 7 matches no entry, so the list
    // shows -1 and the fields stay enabled.
    QTest::newRow("fixed IP on port 80") << "1.2.3.4" << 80 << 0 << "http://1.2.3.4" << 0 << true;
    QTest::newRow("DHCP on port 8080") << "1.2.3.4" << 8080 << 1 << "http://1.2.3.4:8080" << 1 << false;
    QTest::newRow("type 7 selects nothing") << "192.168.1.10" << 65535 << 7 << "http://192.168.1.10:65535" << -1
                                            << true;
}

void GeneralPageTest::showsCamera()
{
    QFETCH(QString, ip);
    QFETCH(int, port);
    QFETCH(int, dhcp);
    // The IP goes in as Latin-1 bytes, which is enough for the dotted digits used in the rows.
    const DeviceRecord camera =
        Camera(ip.toLatin1().constData(), static_cast<uint16_t>(port), static_cast<uint8_t>(dhcp));
    // The opener lambda only returns true; nothing in this test clicks Open.
    CDlgBasicInfo page([](const QUrl&) { return true; });
    page.SetCurrentDevice(&camera);

    // The record holds the name as UTF-8 bytes, and the edit must show them decoded.
    QCOMPARE(Child<QLineEdit>(page, "nameEdit")->text(), QStringLiteral("Café 前台"));
    QCOMPARE(Child<QLineEdit>(page, "portEdit")->text(), QString::number(port));
    QTEST(Child<QComboBox>(page, "networkCombo")->currentIndex(), "typeIndex");
    const QString addresses[5] = {ip, "255.255.255.0", "192.168.1.1", "8.8.8.8", "8.8.4.4"};
    QFETCH(bool, addressesEnabled);
    for (int i = 0; i < 5; ++i) {
        auto* field = Child<Ipv4Field>(page, kAddressFields[i]);
        QCOMPARE(Shown(field), addresses[i]);
        QCOMPARE(field->isEnabled(), addressesEnabled);
    }
    QCOMPARE(Child<QLineEdit>(page, "uidEdit")->text(), QStringLiteral("VSTA-123456-ABCDE"));
    QTEST(Child<QLineEdit>(page, "webEdit")->text(), "web");
    // Labels and every non-address control must be enabled whatever the network type. Only the
    // Ipv4Field controls follow addressesEnabled.
    for (QWidget* control : Controls(page)) {
        const bool address = qobject_cast<Ipv4Field*>(control) != nullptr;
        QVERIFY2(control->isEnabled() == (address ? addressesEnabled : true), qPrintable(control->objectName()));
    }
}

void GeneralPageTest::noCameraEmptiesAndDisables()
{
    const DeviceRecord camera = Camera();
    CDlgBasicInfo page([](const QUrl&) { return true; });
    for (bool shownBefore : {false, true}) {
        if (shownBefore) {
            page.SetCurrentDevice(&camera);
            page.SetCurrentDevice(nullptr);
        }
        for (QWidget* control : Controls(page))
            QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
        QCOMPARE(Child<QLineEdit>(page, "nameEdit")->text(), QString());
        QCOMPARE(Child<QLineEdit>(page, "portEdit")->text(), QStringLiteral("0"));
        QCOMPARE(Child<QComboBox>(page, "networkCombo")->currentIndex(), -1);
        for (const char* name : kAddressFields)
            QCOMPARE(Shown(Child<Ipv4Field>(page, name)), QStringLiteral("0.0.0.0"));
        QCOMPARE(Child<QLineEdit>(page, "uidEdit")->text(), QString());
        QCOMPARE(Child<QLineEdit>(page, "webEdit")->text(), QString());
    }
}

void GeneralPageTest::networkTypeChoiceSwitchesAddressFields()
{
    const DeviceRecord camera = Camera();
    CDlgBasicInfo page([](const QUrl&) { return true; });
    page.show();
    page.SetCurrentDevice(&camera);
    // Going 1, 0, 1 switches in both directions. After each switch, a save may differ from the
    // camera only in byDhcp, which takes the chosen index.
    for (int type : {1, 0, 1}) {
        ChooseNetworkType(page, type);
        for (const char* name : kAddressFields)
            QCOMPARE(Child<Ipv4Field>(page, name)->isEnabled(), type == 0);
        // Addresses are stored with either type.
        DeviceRecord saved = camera;
        QVERIFY(page.SaveToDevice(saved));
        DeviceRecord expected = camera;
        expected.byDhcp = static_cast<uint8_t>(type);
        QCOMPARE(Bytes(saved), Bytes(expected));
    }
}

void GeneralPageTest::portArrows_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("delta");
    QTest::addColumn<QString>("after");
    QTest::newRow("up from 8080") << "8080" << 1 << "8081";
    QTest::newRow("down from 8080") << "8080" << -1 << "8079";
    QTest::newRow("up stays at 99999") << "99999" << 1 << "99999";
    QTest::newRow("up passes 65535 like the field") << "65535" << 1 << "65536";
    QTest::newRow("down stays at 0") << "0" << -1 << "0";
    QTest::newRow("up from empty") << "" << 1 << "1";
    QTest::newRow("up reads leading digits") << "12ab" << 1 << "13";
}

void GeneralPageTest::portArrows()
{
    QFETCH(QString, before);
    QFETCH(int, delta);
    const DeviceRecord camera = Camera();
    CDlgBasicInfo page([](const QUrl&) { return true; });
    page.SetCurrentDevice(&camera);
    auto* port = Child<CLimitEdit>(page, "portEdit");
    auto* arrows = Child<UpDownControl>(page, "portUpDown");
    port->setText(before);
    port->setFocus();
    // The arrow sub-button is clicked with the mouse while the port edit has focus. The check
    // below shows the click moves focus to the up-down control.
    QTest::mouseClick(delta > 0 ? arrows->upArrow() : arrows->downArrow(), Qt::LeftButton);
    QTEST(port->text(), "after");
    QCOMPARE(page.focusWidget(), arrows);
}

void GeneralPageTest::saveKeepsEveryOtherByte()
{
    const DeviceRecord camera = Camera();
    CDlgBasicInfo page([](const QUrl&) { return true; });
    page.SetCurrentDevice(&camera);
    DeviceRecord saved = camera;
    // why starts at PortOutOfRange, so the None checked next proves SaveToDevice wrote it rather
    // than leaving it alone.
    CDlgBasicInfo::SaveRefusal why = CDlgBasicInfo::SaveRefusal::PortOutOfRange;
    QVERIFY(page.SaveToDevice(saved, &why));
    QCOMPARE(why, CDlgBasicInfo::SaveRefusal::None);
    // An unedited save must reproduce every compared byte: name, account, password, MAC, reserved
    // bytes and extra.
    QCOMPARE(Bytes(saved), Bytes(camera));
}

void GeneralPageTest::saveWritesEditedFields_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("addresses");
    QTest::newRow("fixed IP, new addresses")
        << "81" << 0 << QStringList{"10.0.0.7", "255.0.0.0", "10.0.0.1", "10.0.0.2", "10.0.0.3"};
    QTest::newRow("dynamic IP stores the addresses too")
        << "65535" << 1 << QStringList{"172.16.5.4", "255.255.0.0", "172.16.0.1", "1.1.1.1", "9.9.9.9"};
}

void GeneralPageTest::saveWritesEditedFields()
{
    QFETCH(QString, port);
    QFETCH(int, type);
    QFETCH(QStringList, addresses);
    const DeviceRecord camera = Camera();
    CDlgBasicInfo page([](const QUrl&) { return true; });
    page.show();
    page.SetCurrentDevice(&camera);
    Child<CLimitEdit>(page, "portEdit")->setText(port);
    ChooseNetworkType(page, type);
    // ShowNetConfig fills the address fields even when the dynamic type has disabled them. The
    // second row relies on this to prove the addresses are still saved.
    page.ShowNetConfig(addresses[0], addresses[1], addresses[2], addresses[3], addresses[4]);

    DeviceRecord saved = camera;
    QVERIFY(page.SaveToDevice(saved));
    DeviceRecord expected = camera;
    // The port comes from the row's text; "81" and "65535" both fit in uint16_t.
    expected.nHttpPort = static_cast<uint16_t>(port.toInt());
    expected.byDhcp = static_cast<uint8_t>(type);
    // PutFieldText reports whether the text was stored, so QVERIFY ensures the expected record
    // really holds the new addresses.
    QVERIFY(PutFieldText(expected.szIP, addresses[0].toStdString()));
    QVERIFY(PutFieldText(expected.szMask, addresses[1].toStdString()));
    QVERIFY(PutFieldText(expected.szGateway, addresses[2].toStdString()));
    QVERIFY(PutFieldText(expected.szDns1, addresses[3].toStdString()));
    QVERIFY(PutFieldText(expected.szDns2, addresses[4].toStdString()));
    QCOMPARE(Bytes(saved), Bytes(expected));
}

void GeneralPageTest::portOutsideRangeRefused_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("stored");  // -1: refused
    // Row names give what a plain uint16_t cast would store: 65536 wraps to 0 and 70000 to 70000 -
    // 65536 = 4464. All such values must be refused instead. Leading zeros and blanks around the
    // digits are still accepted.
    QTest::newRow("empty field would store 0") << "" << -1;
    QTest::newRow("0") << "0" << -1;
    QTest::newRow("00000") << "00000" << -1;
    QTest::newRow("65536 would wrap to 0") << "65536" << -1;
    QTest::newRow("70000 would wrap to 4464") << "70000" << -1;
    QTest::newRow("99999") << "99999" << -1;
    QTest::newRow("a huge pasted number") << "99999999999999999999" << -1;
    QTest::newRow("1") << "1" << 1;
    QTest::newRow("65535") << "65535" << 65535;
    QTest::newRow("leading zero") << "08080" << 8080;
    QTest::newRow("blanks around") << " 443 " << 443;
}

void GeneralPageTest::portOutsideRangeRefused()
{
    QFETCH(QString, port);
    QFETCH(int, stored);
    const DeviceRecord camera = Camera();
    CDlgBasicInfo page([](const QUrl&) { return true; });
    page.SetCurrentDevice(&camera);
    // Other edits that a refused save must not write either.
    page.ShowNetConfig("10.0.0.7", "255.0.0.0", "10.0.0.1", "10.0.0.2", "10.0.0.3");
    auto* portEdit = Child<CLimitEdit>(page, "portEdit");
    // Raising the maximum length lets the twenty-digit row reach the save whole, rather than being
    // cut by the edit's own length limit.
    portEdit->setMaxLength(32767);
    portEdit->setText(port);

    DeviceRecord saved = camera;
    // why starts at None, so a refusal must actively write PortOutOfRange.
    CDlgBasicInfo::SaveRefusal why = CDlgBasicInfo::SaveRefusal::None;
    const bool accepted = page.SaveToDevice(saved, &why);
    QCOMPARE(accepted, stored >= 0);
    if (stored < 0) {
        QCOMPARE(why, CDlgBasicInfo::SaveRefusal::PortOutOfRange);
        // A refused save writes nothing, including the addresses set through ShowNetConfig above.
        QCOMPARE(Bytes(saved), Bytes(camera));
    } else {
        QCOMPARE(why, CDlgBasicInfo::SaveRefusal::None);
        QCOMPARE(int(saved.nHttpPort), stored);
    }
}

void GeneralPageTest::nameSaved_data()
{
    // The limit these rows show is 80 bytes. An edited name is stored as UTF-8 and cut before any
    // character that would cross that limit. For example, 79 'a' plus 'é' (2 bytes) is 81, so 79
    // bytes remain. 78 'a' plus '€' (3 bytes) also exceeds 80, so 78 remain. 27 CJK characters at
    // 3 bytes each is 81, so 26 remain (78 bytes). An unedited name goes back byte for byte, even
    // when it is not UTF-8, except that blanks at the ends are trimmed.
    QTest::addColumn<QByteArray>("received");  // szName as the camera sent it
    QTest::addColumn<QString>("shown");        // null: left as shown
    QTest::addColumn<QByteArray>("stored");
    const QByteArray ascii80(80, 'n');
    const QByteArray utf8("Caf\xC3\xA9 \xE5\x89\x8D\xE5\x8F\xB0");  // "Café 前台"
    QTest::newRow("UTF-8 written back byte for byte") << utf8 << QString() << utf8;
    QTest::newRow("80 bytes fill the field") << ascii80 << QString() << ascii80;
    QTest::newRow("blanks trimmed") << QByteArray("  Gate  ") << QString() << QByteArray("Gate");
    QTest::newRow("GBK bytes kept as received")
        << QByteArray("\xC9\xE3\xCF\xF1\xBB\xFA 1") << QString() << QByteArray("\xC9\xE3\xCF\xF1\xBB\xFA 1");
    QTest::newRow("cut before a 2-byte character")
        << QByteArray("x") << QString(79, 'a') + QStringLiteral("é") << QByteArray(79, 'a');
    QTest::newRow("cut before a 3-byte character")
        << QByteArray("x") << QString(78, 'a') + QStringLiteral("€€") << QByteArray(78, 'a');
    QTest::newRow("cut before a 4-byte character")
        << QByteArray("x") << QString(77, 'a') + QStringLiteral("😀") << QByteArray(77, 'a');
    QTest::newRow("27 CJK characters keep 26")
        << QByteArray("x") << QString(27, QChar(0x524D)) << QString(26, QChar(0x524D)).toUtf8();
}

void GeneralPageTest::nameSaved()
{
    QFETCH(QByteArray, received);
    QFETCH(QString, shown);
    QFETCH(QByteArray, stored);
    DeviceRecord camera = Camera();
    // szName is zeroed first, so no byte of the default name survives after the shorter received
    // bytes.
    std::memset(camera.szName, 0, sizeof camera.szName);
    std::memcpy(camera.szName, received.constData(), static_cast<size_t>(received.size()));
    CDlgBasicInfo page([](const QUrl&) { return true; });
    page.SetCurrentDevice(&camera);
    // A null shown leaves the edit with what SetCurrentDevice put there.
    if (!shown.isNull())
        Child<QLineEdit>(page, "nameEdit")->setText(shown);

    DeviceRecord saved = camera;
    QVERIFY(page.SaveToDevice(saved));
    QByteArray expected = stored;
    // Padding expected with zeros to the field's full size also checks that the bytes after the
    // name are cleared.
    expected.resize(sizeof saved.szName, '\0');
    QCOMPARE(QByteArray(saved.szName, sizeof saved.szName), expected);
}

void GeneralPageTest::unknownNetworkTypeKeptUnlessChosen()
{
    // byDhcp 7 matches no entry in the list. A save without a choice must keep 7; choosing the
    // first entry must then write 0. The second save reuses the first one's output as its input.
    const DeviceRecord camera = Camera("192.168.1.10", 80, 7);
    CDlgBasicInfo page([](const QUrl&) { return true; });
    page.show();
    page.SetCurrentDevice(&camera);
    DeviceRecord saved = camera;
    QVERIFY(page.SaveToDevice(saved));
    QCOMPARE(int(saved.byDhcp), 7);

    ChooseNetworkType(page, 0);
    QVERIFY(page.SaveToDevice(saved));
    QCOMPARE(int(saved.byDhcp), 0);
}

void GeneralPageTest::showNetConfigWritesOnlyAddresses()
{
    const DeviceRecord camera = Camera("192.168.1.10", 8080, 1);
    CDlgBasicInfo page([](const QUrl&) { return true; });
    page.SetCurrentDevice(&camera);
    // On a dynamic-address camera, ShowNetConfig changes only the address texts. The fields stay
    // disabled, the type stays at index 1, and the port edit and web address still come from the
    // record.
    page.ShowNetConfig("10.1.2.3", "255.255.0.0", "10.1.0.1", "10.1.0.2", "10.1.0.3");
    const char* expected[5] = {"10.1.2.3", "255.255.0.0", "10.1.0.1", "10.1.0.2", "10.1.0.3"};
    for (int i = 0; i < 5; ++i) {
        auto* field = Child<Ipv4Field>(page, kAddressFields[i]);
        QCOMPARE(field->text(), QLatin1String(expected[i]));
        QVERIFY(!field->isEnabled());  // still a DHCP camera
    }
    QCOMPARE(Child<QComboBox>(page, "networkCombo")->currentIndex(), 1);
    QCOMPARE(Child<QLineEdit>(page, "portEdit")->text(), QStringLiteral("8080"));
    QCOMPARE(Child<QLineEdit>(page, "webEdit")->text(), QStringLiteral("http://192.168.1.10:8080"));
}

void GeneralPageTest::openUsesOpener_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("typedPort");
    QTest::addColumn<QString>("url");
    // As in the web field, port 80 is left out of the address. The third row shows the opened
    // address uses the record's port, not a port typed but not yet saved.
    QTest::newRow("port 80") << 80 << QString() << "http://1.2.3.4";
    QTest::newRow("port 8080") << 8080 << QString() << "http://1.2.3.4:8080";
    QTest::newRow("a typed port does not change it") << 80 << "8181" << "http://1.2.3.4";
}

void GeneralPageTest::openUsesOpener()
{
    QFETCH(int, port);
    QFETCH(QString, typedPort);
    QList<QUrl> opened;
    // The opener records each address it receives, so exactly one entry proves one click opens
    // exactly once.
    CDlgBasicInfo page([&](const QUrl& url) {
        opened.append(url);
        return true;
    });
    const DeviceRecord camera = Camera("1.2.3.4", static_cast<uint16_t>(port));
    page.SetCurrentDevice(&camera);
    if (!typedPort.isNull())
        Child<CLimitEdit>(page, "portEdit")->setText(typedPort);
    QTest::mouseClick(Child<CXPButton>(page, "openButton"), Qt::LeftButton);
    QCOMPARE(opened.size(), 1);
    QTEST(opened[0].toString(), "url");
}

void GeneralPageTest::enterAndEscSwallowed_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");
    // Eight controls times three keys make 24 rows, named like "portEdit Esc".
    for (const char* control : {"nameEdit", "portEdit", "portUpDown", "networkCombo", "ipEdit", "uidEdit",
                                "webEdit", "openButton"})
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
            QTest::addRow("%s %s", control,
                          key == Qt::Key_Return  ? "Return"
                          : key == Qt::Key_Enter ? "Enter"
                                                 : "Esc")
                << QString::fromLatin1(control) << int(key);
}

// The page inside a dialog with a default button: neither key may press it,
// press the page's own button or close the dialog.
void GeneralPageTest::enterAndEscSwallowed()
{
    QFETCH(QString, control);
    QFETCH(int, key);
    QDialog dialog;
    int opened = 0;
    // The opener counts its calls, and the check below requires that no key reached it. The page
    // belongs to the dialog, which deletes it.
    auto* page = new CDlgBasicInfo([&](const QUrl&) { return ++opened > 0; }, &dialog);
    auto* defaultButton = new QPushButton(QStringLiteral("Default"), &dialog);
    defaultButton->setDefault(true);
    // Puts the default button below the page so both sit in the dialog at once.
    defaultButton->move(0, page->height());
    QSignalSpy pressed(defaultButton, &QPushButton::clicked);
    const DeviceRecord camera = Camera();
    page->SetCurrentDevice(&camera);
    dialog.show();
    // The dialog must be active before setFocus takes effect and the focusWidget check below can
    // hold.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));

    QWidget* target = Child<QWidget>(*page, control.toLatin1().constData());
    target->setFocus();
    QCOMPARE(QApplication::focusWidget(), target);
    QTest::keyClick(target, Qt::Key(key));
    QCOMPARE(pressed.count(), 0);
    QCOMPARE(opened, 0);
    QVERIFY(dialog.isVisible());
    // Esc would call reject, which also leaves the result at 0, so the visibility check above is
    // what catches an Esc that closes the dialog.
    QCOMPARE(dialog.result(), 0);
}

void GeneralPageTest::languageSwitchRewritesTextsAndKeepsType_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("Simplified Chinese") << LANGUAGE_CHINESE;
    QTest::newRow("Japanese") << LANGUAGE_JAPANESE;
    QTest::newRow("back to English") << LANGUAGE_ENGLISH;
}

void GeneralPageTest::languageSwitchRewritesTextsAndKeepsType()
{
    QFETCH(int, language);
    const DeviceRecord camera = Camera();
    CDlgBasicInfo page([](const QUrl&) { return true; });
    page.show();
    page.SetCurrentDevice(&camera);
    ChooseNetworkType(page, 1);
    // Switches to some other language first, then to the one under test, calling LoadTexts after
    // each. The texts must therefore be rewritten both away from the row's language and back to
    // it; the English row passes through Japanese.
    SetLanguage(language == LANGUAGE_ENGLISH ? LANGUAGE_JAPANESE : LANGUAGE_ENGLISH);
    page.LoadTexts();
    SetLanguage(language);
    page.LoadTexts();

    // Pairs each field with the catalogue index that its buddy label must show in the chosen
    // language.
    const std::pair<const char*, int> labels[] = {
        {"nameEdit", 31}, {"portEdit", 32}, {"networkCombo", 33}, {"ipEdit", 34},   {"maskEdit", 35},
        {"gatewayEdit", 36}, {"dns1Edit", 37}, {"dns2Edit", 38},  {"uidEdit", 46}, {"webEdit", 39}};
    for (const auto& [field, index] : labels) {
        QLabel* label = LabelOf(page, Child<QWidget>(page, field));
        QVERIFY2(label != nullptr, field);
        QCOMPARE(label->text(), Catalogue(language, index));
    }
    QCOMPARE(Child<QPushButton>(page, "openButton")->text(), Catalogue(language, 40));
    auto* combo = Child<QComboBox>(page, "networkCombo");
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(0), Catalogue(language, 48));
    QCOMPARE(combo->itemText(1), Catalogue(language, 49));
    // The item data are the byDhcp values that a save writes. The choice made before the switches
    // must survive them: index 1 stays selected, the IP field stays disabled, and the save still
    // writes 1.
    QCOMPARE(combo->itemData(0).toInt(), 0);
    QCOMPARE(combo->itemData(1).toInt(), 1);
    QCOMPARE(combo->currentIndex(), 1);
    QVERIFY(!Child<Ipv4Field>(page, "ipEdit")->isEnabled());
    DeviceRecord saved = camera;
    QVERIFY(page.SaveToDevice(saved));
    QCOMPARE(int(saved.byDhcp), 1);
}

void GeneralPageTest::accessibleNamesAndTabOrder()
{
    const DeviceRecord camera = Camera();
    CDlgBasicInfo page([](const QUrl&) { return true; });
    page.SetCurrentDevice(&camera);
    page.show();

    // Each control's accessible name is its English label text, colon included. The arrows share
    // "HTTP Port:" with the port edit.
    const std::pair<const char*, const char*> names[] = {
        {"nameEdit", "Name:"},         {"portEdit", "HTTP Port:"},    {"portUpDown", "HTTP Port:"},
        {"ipEdit", "IP:"},             {"maskEdit", "Sub Mask:"},     {"gatewayEdit", "Gateway:"},
        {"dns1Edit", "Primary DNS:"},  {"dns2Edit", "Secondary DNS:"}, {"uidEdit", "UID:"},
        {"webEdit", "Inner access:"}, {"openButton", "Open"}};
    for (const auto& [control, name] : names) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(Child<QWidget>(page, control));
        QVERIFY2(accessible != nullptr, control);
        QCOMPARE(accessible->text(QAccessible::Name), QLatin1String(name));
    }
    // The list is named by its label through the labelled-by relation (on
    // this platform a combo box's own name is its current entry).
    QAccessibleInterface* combo = QAccessible::queryAccessibleInterface(Child<QWidget>(page, "networkCombo"));
    bool labelled = false;
    // Any label relation whose name is "Network:" is enough.
    for (const auto& [other, relation] : combo->relations(QAccessible::Label))
        labelled = labelled || other->text(QAccessible::Name) == QLatin1String("Network:");
    QVERIFY(labelled);

    const char* order[] = {"nameEdit", "portEdit", "portUpDown", "networkCombo", "ipEdit",   "maskEdit",
                           "gatewayEdit", "dns1Edit", "dns2Edit", "uidEdit", "webEdit", "openButton"};
    // Fixed IP, so every control takes the focus.
    QVERIFY(QTest::qWaitForWindowActive(&page));
    Child<QWidget>(page, order[0])->setFocus();
    // Twelve Tab presses. The last one uses order[12 % 12], so focus must wrap from openButton
    // back to nameEdit.
    for (size_t i = 1; i <= std::size(order); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QLatin1String(order[i % std::size(order)]));
    }
}

void GeneralPageTest::conflictLineAboveTheFields_data()
{
    QTest::addColumn<int>("language");
    // lines is the header line plus one line for each kind of conflict present. The nine MAC
    // entries of the batch rows share a single line.
    QTest::addColumn<int>("sameMac");  // other addresses of the camera's MAC
    QTest::addColumn<bool>("sameIp");
    QTest::addColumn<bool>("computer");
    QTest::addColumn<int>("lines");
    QTest::newRow("one MAC at two addresses") << int(LANGUAGE_ENGLISH) << 1 << false << false << 2;
    QTest::newRow("another MAC at its address, Chinese") << int(LANGUAGE_CHINESE) << 0 << true << false << 2;
    QTest::newRow("this computer's address, Japanese") << int(LANGUAGE_JAPANESE) << 0 << false << true << 2;
    QTest::newRow("every kind, a batch of shared MACs") << int(LANGUAGE_ENGLISH) << 9 << true << true << 4;
    QTest::newRow("every kind, Japanese") << int(LANGUAGE_JAPANESE) << 9 << true << true << 4;
}

// A conflicting camera's line stands above the fields, which move down
// together and stay on the page; nothing overlaps it; showing a camera (or
// none) takes it away and puts the fields back.
void GeneralPageTest::conflictLineAboveTheFields()
{
    QFETCH(int, language);
    QFETCH(int, sameMac);
    QFETCH(bool, sameIp);
    QFETCH(bool, computer);
    QFETCH(int, lines);
    SetLanguage(language);
    const DeviceRecord camera = Camera();
    CDlgBasicInfo page([](const QUrl&) { return true; });
    page.SetCurrentDevice(&camera);
    page.show();
    QList<QWidget*> controls;
    // Records the page's direct child widgets other than the conflict line, with their places
    // before any conflict is shown.
    for (QObject* child : page.children())
        if (auto* widget = qobject_cast<QWidget*>(child); widget && widget->objectName() != "conflictLabel")
            controls << widget;
    QList<QRect> places;
    for (QWidget* control : controls)
        places << control->geometry();
    auto* line = Child<QLabel>(page, "conflictLabel");
    QVERIFY(!line->isVisible());

    std::vector<CameraConflict> conflicts;
    for (int k = 0; k < sameMac; ++k)
        conflicts.push_back({ConflictKind::Mac, "00:1A:2B:3C:4D:5E", "192.168.1." + std::to_string(20 + k)});
    if (sameIp)
        conflicts.push_back({ConflictKind::Ip, "00:1A:2B:3C:4D:99", "192.168.1.10"});
    if (computer)
        conflicts.push_back({ConflictKind::Computer, "", "192.168.1.10"});
    page.ShowConflicts(conflicts);
    QVERIFY(line->isVisible());
    QVERIFY(line->isEnabled());
    QCOMPARE(line->accessibleName(), Catalogue(language, TEXT_CONFLICT));
    QCOMPARE(line->text().count(QLatin1Char('\n')) + 1, lines);
    QVERIFY(line->text().startsWith(Catalogue(language, TEXT_CONFLICT) + "\n"));
    // Each line is cut to the page's width; the tooltip has them whole.
    for (const QString& text : line->text().split(QLatin1Char('\n')))
        QVERIFY2(line->fontMetrics().horizontalAdvance(text) <= line->width(), qPrintable(text));
    QVERIFY(line->height() >= line->sizeHint().height());
    if (sameMac > 4)
        QVERIFY(line->toolTip().contains(QStringLiteral("192.168.1.23, …")));
    if (sameIp)
        QVERIFY(line->toolTip().contains(QStringLiteral("00:1A:2B:3C:4D:99")));
    // The shift is measured on the first control. Every control must move by exactly that amount,
    // which is at least the line's height, must not overlap the line, and must end above the
    // page's bottom edge.
    const int shift = controls[0]->y() - places[0].y();
    QVERIFY(shift >= line->height());
    for (int i = 0; i < controls.size(); ++i) {
        QCOMPARE(controls[i]->geometry(), places[i].translated(0, shift));
        QVERIFY2(!controls[i]->geometry().intersects(line->geometry()), qPrintable(controls[i]->objectName()));
        QVERIFY2(controls[i]->geometry().bottom() < page.height(), qPrintable(controls[i]->objectName()));
    }

    // Showing the same camera again hides the line and restores every original geometry exactly.
    // Showing no camera hides it as well.
    page.SetCurrentDevice(&camera);
    QVERIFY(!line->isVisible());
    for (int i = 0; i < controls.size(); ++i)
        QCOMPARE(controls[i]->geometry(), places[i]);
    page.ShowConflicts(conflicts);
    page.SetCurrentDevice(nullptr);
    QVERIFY(!line->isVisible());
}

// QTEST_MAIN supplies main and the application object. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(GeneralPageTest)
#include "general_page_test.moc"
