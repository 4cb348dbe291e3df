// SPDX-License-Identifier: GPL-3.0-or-later
// The filtered edit: which typed keys reach the text, for the port field's
// digits-only configuration, the constructed defaults and the other filter
// members; pasting from the menu stays unfiltered.
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QTest>
#include <QTestEventList>

#include "gui/widgets/limit_edit.h"

namespace {

// Each value selects one setup in Configure; Q_DECLARE_METATYPE below lets it travel as a QTest
// data column.
enum class Filter { Port, Defaults, Chars, Ranges, ControlV };

// Writes the edit's public filter members directly, before any text is set. Defaults writes
// nothing, so the edit keeps the values its constructor gave, which freshFilterPassesOnlyBackspace
// checks.
void Configure(CLimitEdit& edit, Filter filter)
{
    switch (filter) {
    case Filter::Port:   // as the General page sets it up
        // The low and high bounds are both inclusive, so exactly the ten ASCII digits '0' to '9'
        // pass.
        edit.m_nLow = '0';
        edit.m_nHigh = '9';
        break;
    case Filter::Defaults:
        break;
    // m_nChars is the count of leading entries of m_aChars that are consulted, so 'x' in entry 2
    // is never looked at.
    case Filter::Chars:   // two of five entries in use; the third is ignored
        edit.m_aChars[0] = '.';
        edit.m_aChars[1] = 0x4E2D;   // 中
        edit.m_aChars[2] = 'x';
        edit.m_nChars = 2;
        break;
    // Entry 1 of m_aRanges keeps its default, so the "every range tried" row shows the check goes
    // on past it to entry 2.
    case Filter::Ranges:
        edit.m_aRanges[0][0] = 'a';
        edit.m_aRanges[0][1] = 'c';
        edit.m_aRanges[2][0] = 'X';
        edit.m_aRanges[2][1] = 'Z';
        break;
    case Filter::ControlV:   // Ctrl+V types 22: configured, it pastes
        edit.m_aChars[0] = 22;
        edit.m_nChars = 1;
        break;
    }
}

// Builds a typed sequence: Keys().Text("80").Key(Qt::Key_Backspace).Events().
class Keys {
public:
    // Adds one key click per character. fromLatin1 limits this to Latin-1 text, so the tests send
    // wider characters with sendKeyEvent instead.
    Keys& Text(const char* text)
    {
        m_events.addKeyClicks(QString::fromLatin1(text));
        return *this;
    }
    // For shortcuts and editing keys; the modifiers decide which control character, if any, the
    // click carries.
    Keys& Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        m_events.addKeyClick(key, modifiers);
        return *this;
    }
    QTestEventList Events() const { return m_events; }   // the copy clones the events

private:
    // Each builder call appends to this list in order, and returning *this lets the calls chain.
    QTestEventList m_events;
};

}  // namespace

// QTest::addColumn<Filter> and QFETCH store the enum in a QVariant, which needs this registration.
Q_DECLARE_METATYPE(Filter)

class LimitEditTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void typing_data();
    void typing();
    void freshFilterPassesOnlyBackspace();
    void charCountOutOfRangeReadsNoFurther();
    void unicodeTextFromKeys();
    void inputMethodCommitIsFiltered();
    void menuPasteIsNotFiltered();
};

void LimitEditTest::initTestCase()
{
    // Several rows expect a paste to give "77": Shift+Insert and a configured Ctrl+V.
    // menuPasteIsNotFiltered changes the clipboard and puts "77" back.
    QApplication::clipboard()->setText(QStringLiteral("77"));
}

// Each row gives a setup, the text set before typing, the keys to replay and the text expected
// after them.
void LimitEditTest::typing_data()
{
    QTest::addColumn<Filter>("filter");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QTestEventList>("keys");
    QTest::addColumn<QString>("expected");

    QTest::newRow("port: digits pass") << Filter::Port << "" << Keys().Text("0123456789").Events() << "0123456789";
    // '8' passes, 'a' is dropped, '0' passes, 'Z' is dropped and '8' passes, which leaves "808".
    QTest::newRow("port: letters dropped") << Filter::Port << "" << Keys().Text("8a0Z8").Events() << "808";
    QTest::newRow("port: blank dropped") << Filter::Port << "" << Keys().Text("80 80").Events() << "8080";
    QTest::newRow("port: minus and point dropped") << Filter::Port << "" << Keys().Text("-8.0").Events() << "80";
    QTest::newRow("port: other printable characters dropped") << Filter::Port << "" << Keys().Text("+/:#e").Events() << "";
    // Backspace removes the last '0' of "8080" and '1' is then typed, giving "8081". Backspace
    // passes whatever the filter allows.
    QTest::newRow("port: backspace deletes") << Filter::Port << "8080" << Keys().Key(Qt::Key_Backspace).Text("1").Events()
                                            << "8081";
    QTest::newRow("port: Ctrl+V dropped") << Filter::Port << "80" << Keys().Key(Qt::Key_V, Qt::ControlModifier).Events() << "80";
    // Ctrl+A carries character 1, which is outside '0'..'9', so nothing is selected. The cursor
    // stays at the end where setText left it, and '1' appends to give "801" rather than replacing
    // the text.
    QTest::newRow("port: Ctrl+A then digit types after the text") << Filter::Port << "80"
                                                                   << Keys().Key(Qt::Key_A, Qt::ControlModifier).Text("1").Events()
                                                                   << "801";
    // Shift+Home selects "80"; the cut that would follow is expected to be dropped, leaving the
    // text whole.
    QTest::newRow("port: Ctrl+X dropped") << Filter::Port << "80"
                                          << Keys().Key(Qt::Key_Home, Qt::ShiftModifier).Key(Qt::Key_X, Qt::ControlModifier).Events()
                                          << "80";
    QTest::newRow("port: Ctrl+Backspace dropped") << Filter::Port << "80" << Keys().Key(Qt::Key_Backspace, Qt::ControlModifier).Events()
                                                  << "80";
    // Shift+Insert reaches the paste even under the digits-only filter, so the clipboard's "77"
    // lands in the empty field.
    QTest::newRow("port: Shift+Insert pastes") << Filter::Port << "" << Keys().Key(Qt::Key_Insert, Qt::ShiftModifier).Events() << "77";
    // Trace: from "123" Left puts the cursor before '3', Backspace removes '2' to give "13", Home
    // moves to the start and Delete removes '1', leaving "3".
    QTest::newRow("port: arrows, Home and Delete edit") << Filter::Port << "123"
                                                         << Keys().Key(Qt::Key_Left).Key(Qt::Key_Backspace).Key(Qt::Key_Home).Key(Qt::Key_Delete).Events()
                                                         << "3";
    QTest::newRow("port: Enter changes nothing") << Filter::Port << "80" << Keys().Key(Qt::Key_Return).Events() << "80";
    // With the constructed defaults no printable character passes, digits included.
    QTest::newRow("defaults: digits, letters, blank dropped") << Filter::Defaults << "" << Keys().Text("1a -.").Events() << "";
    QTest::newRow("defaults: backspace deletes") << Filter::Defaults << "42" << Keys().Key(Qt::Key_Backspace).Events() << "4";
    QTest::newRow("defaults: Ctrl+V dropped") << Filter::Defaults << "" << Keys().Key(Qt::Key_V, Qt::ControlModifier).Events() << "";
    // '1' and 'a' are not listed and 'x' lies beyond the count of two, so only the two '.'
    // characters remain: "..".
    QTest::newRow("chars: first two entries pass") << Filter::Chars << "" << Keys().Text("1.x.a").Events() << "..";
    // '`' and '[' lie just outside 'a'..'c' and 'X'..'Z', and 'd' and 'W' just inside the gaps.
    // Only "abc" and "XYZ" pass, which shows both ends of a range are inclusive.
    QTest::newRow("ranges: bounds inclusive, every range tried") << Filter::Ranges << ""
                                                                  << Keys().Text("`abcdWXYZ[").Events() << "abcXYZ";
    // Ctrl+A types 1, not 'a': letters passing does not let the shortcut through.
    QTest::newRow("ranges: Ctrl+A dropped though 'a' passes") << Filter::Ranges << "ab"
                                                             << Keys().Key(Qt::Key_A, Qt::ControlModifier).Text("c").Events()
                                                             << "abc";
    // Character 22 is listed here, so Ctrl+V gets through to the paste and the clipboard's "77"
    // appears.
    QTest::newRow("configured Ctrl+V pastes") << Filter::ControlV << "" << Keys().Key(Qt::Key_V, Qt::ControlModifier).Events() << "77";
}

// Each row builds a fresh edit and configures it before setText, so the initial text is placed
// without going through the key filter.
void LimitEditTest::typing()
{
    QFETCH(Filter, filter);
    QFETCH(QString, initial);
    QFETCH(QTestEventList, keys);
    // The edit is never shown; simulate delivers the events to the widget directly.
    CLimitEdit edit;
    Configure(edit, filter);
    edit.setText(initial);
    keys.simulate(&edit);
    QTEST(edit.text(), "expected");
}

void LimitEditTest::freshFilterPassesOnlyBackspace()
{
    CLimitEdit edit;
    // A fresh edit has every bound at 0xFFFFFFFF, so each range covers only that single code,
    // which is above any char16_t. With m_nChars at zero, no typed character can match.
    for (uint32_t bound : {edit.m_nHigh, edit.m_nLow, edit.m_aRanges[0][0], edit.m_aRanges[0][1],
                           edit.m_aRanges[1][0], edit.m_aRanges[1][1], edit.m_aRanges[2][0], edit.m_aRanges[2][1]})
        QCOMPARE(bound, 0xFFFFFFFFu);
    QCOMPARE(edit.m_nChars, 0);
    // Every character of the Basic Multilingual Plane but backspace is dropped.
    edit.setText(QStringLiteral("ok"));
    // Steps by 7 from 1 and stops below 0xD800, where the surrogate codes begin, so each step
    // sends a whole character. Code 8 is reached at the second step and skipped, since backspace
    // would erase "ok".
    for (char16_t c = 1; c < 0xD800; c = char16_t(c + 7)) {
        if (c == 8)
            continue;
        // Key_unknown carrying the character as text: the filter judges the event's text, not its
        // key code.
        QTest::sendKeyEvent(QTest::Click, &edit, Qt::Key_unknown, QString(QChar(c)), Qt::NoModifier);
    }
    QCOMPARE(edit.text(), QStringLiteral("ok"));
}

void LimitEditTest::charCountOutOfRangeReadsNoFurther()
{
    // A count beyond the five entries uses the five; a negative one none.
    CLimitEdit edit;
    // Fills all five entries with 'a' to 'e'.
    for (int i = 0; i < 5; ++i)
        edit.m_aChars[i] = 'a' + i;
    // A count of 1000 is treated as five. In "aefz", 'a' and 'e' are among the five entries, while
    // 'f' ('a' + 5) and 'z' are not, so the text becomes "ae".
    edit.m_nChars = 1000;
    QTest::keyClicks(&edit, QStringLiteral("aefz"));
    QCOMPARE(edit.text(), QStringLiteral("ae"));
    // With a count of -3 no entry is consulted, so every character of "abc" is dropped and "ae"
    // stays.
    edit.m_nChars = -3;
    QTest::keyClicks(&edit, QStringLiteral("abc"));
    QCOMPARE(edit.text(), QStringLiteral("ae"));
}

void LimitEditTest::unicodeTextFromKeys()
{
    CLimitEdit edit;
    Configure(edit, Filter::Chars);
    // 中 is entry 1 of the Chars setup and passes; 文 is in no entry.
    QTest::sendKeyEvent(QTest::Click, &edit, Qt::Key_unknown, QStringLiteral("中"), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Click, &edit, Qt::Key_unknown, QStringLiteral("文"), Qt::NoModifier);
    // AltGr (Ctrl+Alt) types characters and is filtered like any other key.
    QTest::sendKeyEvent(QTest::Click, &edit, Qt::Key_Q, QStringLiteral("@"), Qt::ControlModifier | Qt::AltModifier);
    // Only 中 is left, since neither 文 nor '@' is listed.
    QCOMPARE(edit.text(), QStringLiteral("中"));
}

void LimitEditTest::inputMethodCommitIsFiltered()
{
    CLimitEdit edit;
    Configure(edit, Filter::Port);
    // An input method commit inserts text without any key events, yet the test expects the filter
    // to judge the commit string.
    QInputMethodEvent fullWidth;
    fullWidth.setCommitString(QStringLiteral("８０"));   // full-width digits are not '0'..'9'
    QApplication::sendEvent(&edit, &fullWidth);
    QCOMPARE(edit.text(), QString());
    // "8a" mixes a passing character with a failing one. The empty result shows the commit is
    // refused whole rather than cut down to "8".
    QInputMethodEvent mixed;
    mixed.setCommitString(QStringLiteral("8a"));
    QApplication::sendEvent(&edit, &mixed);
    QCOMPARE(edit.text(), QString());
    QInputMethodEvent digits;
    // Every character of "80" passes, so the commit is taken as it is.
    digits.setCommitString(QStringLiteral("80"));
    QApplication::sendEvent(&edit, &digits);
    QCOMPARE(edit.text(), QStringLiteral("80"));
}

void LimitEditTest::menuPasteIsNotFiltered()
{
    // The context menu's Paste: the filter sees typed characters only.
    CLimitEdit edit;
    Configure(edit, Filter::Port);
    // A mix of passing and failing characters, which the key filter would reduce to "8".
    QApplication::clipboard()->setText(QStringLiteral("8a-"));
    edit.paste();
    QCOMPARE(edit.text(), QStringLiteral("8a-"));
    // Drops are not accepted either, so dragged text does not reach the field.
    QVERIFY(!edit.acceptDrops());
    // Puts back the clipboard text that initTestCase set, for any test that runs after.
    QApplication::clipboard()->setText(QStringLiteral("77"));
}

QTEST_MAIN(LimitEditTest)
#include "limit_edit_test.moc"
