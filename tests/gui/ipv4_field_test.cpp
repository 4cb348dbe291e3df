// SPDX-License-Identifier: GPL-3.0-or-later
// The IPv4 address field: typed sequences against what the field shows and
// reads back, setText/text and address round trips, and how assistive tools
// see it.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTestEventList>

#include "gui/widgets/ipv4_field.h"

using vistrel::Ipv4Field;

namespace {

// Builds a typed sequence: Keys().Text("1.2").Key(Qt::Key_Backspace).Events().
class Keys {
public:
    // addKeyClicks adds one key click for each Latin-1 character. Returning *this lets calls
    // chain, as in the rows.
    Keys& Text(const char* text)
    {
        m_events.addKeyClicks(QString::fromLatin1(text));
        return *this;
    }
    // Repeats the same key with the same modifiers times times, which is how the rows press
    // Backspace or Right several times.
    Keys& Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            m_events.addKeyClick(key, modifiers);
        return *this;
    }
    // Returns a copy, so a temporary Keys can build a row's value inline.
    QTestEventList Events() const { return m_events; }

private:
    QTestEventList m_events;
};

// What the line edit shows, as opposed to the address the field reads back.
QString Shown(const Ipv4Field& field)
{
    // Casting to QLineEdit calls the base text(), which is the typed form with empty parts and
    // zero padding. The field's own text() gives the address as read back.
    return static_cast<const QLineEdit&>(field).text();
}

}  // namespace

class Ipv4FieldTest : public QObject {
    Q_OBJECT

private slots:
    void typing_data();
    void typing();
    void textRoundTrip_data();
    void textRoundTrip();
    void addressRoundTrip();
    void zeroIsShownAndClearIsBlank();
    void changesFromOutsideAreReadBack();
    void accessibleAsOneEditableText();
};

void Ipv4FieldTest::typing_data()
{
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QTestEventList>("keys");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("text");

    QTest::newRow("dotted") << "" << "" << Keys().Text("10.0.0.1").Events() << "10.0.0.1" << "10.0.0.1";
    QTest::newRow("third digit moves on") << "" << "" << Keys().Text("192168001010").Events() << "192.168.001.010"
                                          << "192.168.1.10";
    QTest::newRow("dot after a moved-on field is ignored") << "" << "" << Keys().Text("192.168").Events()
                                                           << "192.168.." << "192.168.0.0";
    QTest::newRow("above 255 becomes 255 and moves on") << "" << "" << Keys().Text("3001").Events() << "255.1.."
                                                        << "255.1.0.0";
    QTest::newRow("256 becomes 255") << "" << "" << Keys().Text("256.256.256.256").Events() << "255.255.255.255"
                                     << "255.255.255.255";
    // A dot in an empty part is ignored: ".1..2" keeps only the dot after 1, giving "1.2..".
    QTest::newRow("dot in an empty field does nothing") << "" << "" << Keys().Text(".1..2").Events() << "1.2.."
                                                        << "1.2.0.0";
    QTest::newRow("blank moves on like a dot") << "" << "" << Keys().Text("1 2 3 4").Events() << "1.2.3.4"
                                               << "1.2.3.4";
    QTest::newRow("letters and signs dropped") << "" << "" << Keys().Text("1a-2/,").Events() << "12..." << "12.0.0.0";
    QTest::newRow("last field stops at three digits") << "" << "" << Keys().Text("1.2.3.1234").Events()
                                                      << "1.2.3.123" << "1.2.3.123";
    QTest::newRow("backspace deletes in the field") << "" << "" << Keys().Text("1.23").Key(Qt::Key_Backspace).Events()
                                                    << "1.2.." << "1.2.0.0";
    // The first Backspace deletes 2. The second, at the start of the second part, only moves back
    // to the end of the first part, so the typed 5 joins the 1 to make 15.
    QTest::newRow("backspace at a field's start moves back")
        << "" << "" << Keys().Text("1.2").Key(Qt::Key_Backspace, Qt::NoModifier, 2).Text("5").Events() << "15..."
        << "15.0.0.0";
    // The third Backspace deletes the 1, leaving every part empty, so both forms are empty and
    // isBlank holds.
    QTest::newRow("backspace to blank") << "" << "" << Keys().Text("1.2").Key(Qt::Key_Backspace, Qt::NoModifier, 3).Events()
                                        << "" << "";
    QTest::newRow("full field takes no digit") << "" << "" << Keys().Text("123").Key(Qt::Key_Left).Text("4").Events()
                                               << "123..." << "123.0.0.0";
    // With the cursor at the start of "25", typing 9 makes 925, which clamps to 255 at once.
    QTest::newRow("digit in the middle clamps at once")
        << "25.1.1.1" << "" << Keys().Key(Qt::Key_Home).Text("9").Events() << "255.1.1.1" << "255.1.1.1";
    QTest::newRow("delete at a field's end does nothing")
        << "1.2.3.4" << "" << Keys().Key(Qt::Key_Home).Key(Qt::Key_Right).Key(Qt::Key_Delete).Events() << "1.2.3.4"
        << "1.2.3.4";
    QTest::newRow("delete in a field") << "10.2.3.4" << "" << Keys().Key(Qt::Key_Home).Key(Qt::Key_Delete).Events()
                                       << "0.2.3.4" << "0.2.3.4";
    // The first Right lands after 1, the second crosses the dot to the start of "2", so the 7 goes
    // in front of it.
    QTest::newRow("arrows cross a dot in one step")
        << "1.2.3.4" << "" << Keys().Key(Qt::Key_Home).Key(Qt::Key_Right, Qt::NoModifier, 2).Text("7").Events()
        << "1.72.3.4" << "1.72.3.4";
    QTest::newRow("select all and type") << "1.2.3.4" << "" << Keys().Key(Qt::Key_A, Qt::ControlModifier).Text("7").Events()
                                         << "7..." << "7.0.0.0";
    QTest::newRow("select all and delete blanks it")
        << "1.2.3.4" << "" << Keys().Key(Qt::Key_A, Qt::ControlModifier).Key(Qt::Key_Delete).Events() << "" << "";
    // Four Right presses put the cursor after "10.2" (the dot takes one step). Shift+End then
    // selects the rest, and Backspace empties the selected digits in each part while the dots
    // stay.
    QTest::newRow("a selection is deleted field by field")
        << "10.20.30.40" << ""
        << Keys().Key(Qt::Key_Home).Key(Qt::Key_Right, Qt::NoModifier, 4).Key(Qt::Key_End, Qt::ShiftModifier)
               .Key(Qt::Key_Backspace).Events()
        << "10.2.." << "10.2.0.0";
    QTest::newRow("paste an address") << "1.2.3.4" << "172.16.0.9" << Keys().Key(Qt::Key_V, Qt::ControlModifier).Events()
                                      << "172.16.0.9" << "172.16.0.9";
    // Pasted text without dots is typed as digits: 192 fills the first part and moves on, then 1
    // starts the second.
    QTest::newRow("paste digits types them") << "" << "1921" << Keys().Key(Qt::Key_V, Qt::ControlModifier).Events()
                                             << "192.1.." << "192.1.0.0";
    QTest::newRow("paste other text dropped") << "1.2.3.4" << "camera" << Keys().Key(Qt::Key_V, Qt::ControlModifier).Events()
                                              << "1.2.3.4" << "1.2.3.4";
    QTest::newRow("undo does nothing") << "" << "" << Keys().Text("1.2").Key(Qt::Key_Z, Qt::ControlModifier).Events()
                                       << "1.2.." << "1.2.0.0";
}

void Ipv4FieldTest::typing()
{
    QFETCH(QString, initial);
    QFETCH(QString, clipboard);
    QFETCH(QTestEventList, keys);
    Ipv4Field field;
    if (!initial.isEmpty())
        field.setText(initial);
    // The clipboard is set on every row, empty ones included, so a paste never sees an earlier
    // row's text.
    QApplication::clipboard()->setText(clipboard);
    keys.simulate(&field);
    QTEST(Shown(field), "shown");
    QTEST(field.text(), "text");
    QFETCH(QString, text);
    // isBlank must hold exactly when the read-back text is empty.
    QCOMPARE(field.isBlank(), text.isEmpty());
}

void Ipv4FieldTest::textRoundTrip_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("text");
    QTest::newRow("address") << "192.168.1.10" << "192.168.1.10" << "192.168.1.10";
    QTest::newRow("zero") << "0.0.0.0" << "0.0.0.0" << "0.0.0.0";
    QTest::newRow("broadcast") << "255.255.255.255" << "255.255.255.255" << "255.255.255.255";
    // setText trims the ends and drops leading zeros. A part above 255 becomes 255, even one too
    // large for an int. A minus sign is not a digit, so that part stays empty. Parts after the
    // fourth and text after a part's digits are ignored. With no digit at all, the field is blank.
    QTest::newRow("blanks at both ends") << " 10.0.0.1 " << "10.0.0.1" << "10.0.0.1";
    QTest::newRow("leading zeros") << "010.001.000.009" << "10.1.0.9" << "10.1.0.9";
    QTest::newRow("three parts") << "1.2.3" << "1.2.3." << "1.2.3.0";
    QTest::newRow("empty part") << "1..3.4" << "1..3.4" << "1.0.3.4";
    QTest::newRow("part above 255") << "1.2.3.300" << "1.2.3.255" << "1.2.3.255";
    QTest::newRow("part that overflows an int") << "1.2.3.99999999999" << "1.2.3.255" << "1.2.3.255";
    QTest::newRow("negative part") << "-1.2.3.4" << ".2.3.4" << "0.2.3.4";
    QTest::newRow("fifth part ignored") << "1.2.3.4.5" << "1.2.3.4" << "1.2.3.4";
    QTest::newRow("trailing text in a part") << "1.2.3.4x" << "1.2.3.4" << "1.2.3.4";
    QTest::newRow("no digits at all") << "a.b.c.d" << "" << "";
    QTest::newRow("empty") << "" << "" << "";
    QTest::newRow("full-width digits are not digits") << "１.2.3.4" << ".2.3.4" << "0.2.3.4";
}

void Ipv4FieldTest::textRoundTrip()
{
    QFETCH(QString, input);
    Ipv4Field field;
    // A different address is set first, so empty or digitless input must clear it rather than keep
    // 9.9.9.9.
    field.setText(QStringLiteral("9.9.9.9"));
    field.setText(input);
    QTEST(Shown(field), "shown");
    QTEST(field.text(), "text");
    // What text() gives reads back to the same address.
    QFETCH(QString, text);
    // A second field parses the read-back text and must give the same text and address, so the
    // normalised form reads back unchanged.
    Ipv4Field again;
    again.setText(text);
    QCOMPARE(again.text(), text);
    QCOMPARE(again.address(), field.address());
}

void Ipv4FieldTest::addressRoundTrip()
{
    Ipv4Field field;
    field.setAddress(0xC0A8010Au);
    QCOMPARE(field.text(), QStringLiteral("192.168.1.10"));
    QCOMPARE(field.address(), 0xC0A8010Au);
    field.setText(QStringLiteral("10.0.0.255"));
    QCOMPARE(field.address(), 0x0A0000FFu);
    field.setAddress(0xFFFFFFFFu);
    QCOMPARE(field.text(), QStringLiteral("255.255.255.255"));
    field.setText(QStringLiteral("1..3"));
    QCOMPARE(field.address(), 0x01000300u);
}

void Ipv4FieldTest::zeroIsShownAndClearIsBlank()
{
    Ipv4Field field;
    QVERIFY(field.isBlank());
    QCOMPARE(Shown(field), QString());
    field.setAddress(0);
    QVERIFY(!field.isBlank());
    QCOMPARE(Shown(field), QStringLiteral("0.0.0.0"));
    QCOMPARE(field.text(), QStringLiteral("0.0.0.0"));
    field.clear();
    QVERIFY(field.isBlank());
    QCOMPARE(Shown(field), QString());
    QCOMPARE(field.text(), QString());
    QCOMPARE(field.address(), 0u);
}

void Ipv4FieldTest::changesFromOutsideAreReadBack()
{
    // The line edit's own setText, its context menu's paste or an assistive
    // tool's edit: the field reads the text back into four fields.
    Ipv4Field field;
    // The base setText is read back part by part: "x" leaves the third part empty, 300 becomes
    // 255, and " junk" after the digits is dropped.
    static_cast<QLineEdit&>(field).setText(QStringLiteral("10.0.x.300 junk"));
    QCOMPARE(Shown(field), QStringLiteral("10.0..255"));
    QCOMPARE(field.text(), QStringLiteral("10.0.0.255"));
    field.setText(QStringLiteral("1.2.3.4"));
    field.selectAll();
    QApplication::clipboard()->setText(QStringLiteral("8.8.4.4"));
    // The base paste replaces the selected text, and the result is read back as an address.
    static_cast<QLineEdit&>(field).paste();
    QCOMPARE(field.text(), QStringLiteral("8.8.4.4"));
}

void Ipv4FieldTest::accessibleAsOneEditableText()
{
    Ipv4Field field;
    field.setAccessibleName(QStringLiteral("IP:"));
    field.setText(QStringLiteral("192.168.1.10"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&field);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::EditableText);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("IP:"));
    QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("192.168.1.10"));
    // The field has no children for assistive tools; the four parts appear as one editable text.
    QCOMPARE(accessible->childCount(), 0);
    QAccessibleTextInterface* text = accessible->textInterface();
    QVERIFY(text);
    QCOMPARE(text->text(0, text->characterCount()), QStringLiteral("192.168.1.10"));

    // Typing shows at once in the value; an edit made through the interface
    // is read back as an address.
    field.setFocus();
    // With the cursor at the end, Backspace removes the last 0 of "10", and the value follows
    // immediately.
    field.setCursorPosition(Shown(field).size());
    QTest::keyClick(&field, Qt::Key_Backspace);
    QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("192.168.1.1"));
    QAccessibleEditableTextInterface* editable = accessible->editableTextInterface();
    QVERIFY(editable);
    // Replacing characters 0 to 3, which is "192", with "10" goes through the same read-back path
    // as typing.
    editable->replaceText(0, 3, QStringLiteral("10"));
    QCOMPARE(field.text(), QStringLiteral("10.168.1.1"));
    QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("10.168.1.1"));
}

QTEST_MAIN(Ipv4FieldTest)
#include "ipv4_field_test.moc"
