// SPDX-License-Identifier: GPL-3.0-or-later
// The login dialog: its presets, what OK, Enter, Cancel, Esc and the close
// box return, trimming, the byte limits of the two fields, and what
// assistive tools see.
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/language.h"
#include "app/text_catalogue.h"
#include "gui/pages/login_dialog.h"

namespace {

// Looks a control up by object name. qFatal ends the whole run when none is found, because every
// caller uses the pointer at once.
template <typename T>
T* Child(const QWidget& dialog, const char* name)
{
    T* child = dialog.findChild<T*>(QLatin1String(name));
    if (child == nullptr)
        qFatal("no control named %s", name);
    return child;
}

// The catalogue entry is UTF-8 held in a string_view. It is converted with its explicit size,
// since a view need not end in a zero.
QString Catalogue(int language, int index)
{
    const std::string_view found = TextIn(language, index);
    return QString::fromUtf8(found.data(), static_cast<qsizetype>(found.size()));
}

// Types each character as a key of its own; characters beyond Latin-1 have
// no key code, so they arrive as the text of an unknown key, as from an
// input method's keyboard layout.
void Type(QLineEdit* field, const QString& text)
{
    // A high surrogate starts a two-unit character, which is taken whole with mid(i, 2). Adding
    // length - 1 plus the loop's ++i moves past both units.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length = text[i].isHighSurrogate() ? 2 : 1;
        const QString character = text.mid(i, length);
        // Only ASCII goes through keyClick; every character from 0x80 up, Latin-1 included, is
        // sent as key text.
        if (character[0].unicode() < 0x80)
            QTest::keyClick(field, character[0].toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, character, Qt::NoModifier);
        i += length - 1;
    }
}

// Replaces a field's text the way a user does: select all, erase, type.
void Retype(QLineEdit* field, const QString& text)
{
    // Focus comes first so the key events land in this field. Select-all plus Backspace empties
    // the field through the same editing path as a user, so any validator sees each step.
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    Type(field, text);
}

}  // namespace

class LoginDialogTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void presets_data();
    void presets();
    void okReturnsTrimmedTexts_data();
    void okReturnsTrimmedTexts();
    void enterInAFieldConfirms();
    void cancelLeavesBothEmpty_data();
    void cancelLeavesBothEmpty();
    void execReturnsAcceptedOnOk();
    void secondDialogStartsAfresh();
    void fieldsKeepWithinRecordBytes_data();
    void fieldsKeepWithinRecordBytes();
    void tooLongTextRefusesOk();
    void accessibleNamesAndTabOrder();
};

void LoginDialogTest::cleanup()
{
    // presets switches the language. Resetting it after each test function keeps later tests
    // comparing against English texts.
    SetLanguage(LANGUAGE_ENGLISH);
}

void LoginDialogTest::presets_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("English") << LANGUAGE_ENGLISH;
    QTest::newRow("Simplified Chinese") << LANGUAGE_CHINESE;
    QTest::newRow("Japanese") << LANGUAGE_JAPANESE;
}

void LoginDialogTest::presets()
{
    QFETCH(int, language);
    SetLanguage(language);
    CDlgLogin dialog;
    dialog.show();
    // The focus and default-button checks below need the dialog to be the active window.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QVERIFY(dialog.isModal());
    // Catalogue entries 52, 55, 56, 53 and 54 supply the title, the two button texts and the two
    // label texts in the chosen language.
    QCOMPARE(dialog.windowTitle(), Catalogue(language, 52));
    auto* account = Child<QLineEdit>(dialog, "accountEdit");
    auto* password = Child<QLineEdit>(dialog, "passwordEdit");
    QCOMPARE(account->text(), QStringLiteral("admin"));
    QCOMPARE(password->text(), QString());
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    auto* ok = Child<QPushButton>(dialog, "okButton");
    auto* cancel = Child<QPushButton>(dialog, "cancelButton");
    QVERIFY(ok->isDefault());
    // Initial focus is on OK rather than on either field.
    QCOMPARE(QApplication::focusWidget(), ok);
    QCOMPARE(ok->text(), Catalogue(language, 55));
    QCOMPARE(cancel->text(), Catalogue(language, 56));
    // Exactly two labels sit beside the fields. The loop then checks each label by its buddy: the
    // account's label gets entry 53 and the other gets 54.
    QCOMPARE(account->parentWidget()->findChildren<QLabel*>().size(), 2);
    for (QLabel* label : dialog.findChildren<QLabel*>())
        QCOMPARE(label->text(), Catalogue(language, label->buddy() == account ? 53 : 54));
    // Neither result holds the preset before OK: "admin" shown in the field is not returned yet.
    QCOMPARE(dialog.account(), QString());
    QCOMPARE(dialog.password(), QString());
}

void LoginDialogTest::okReturnsTrimmedTexts_data()
{
    // A null string leaves the field as preset, while an empty one erases it. The "empty account"
    // row relies on this to clear "admin".
    QTest::addColumn<QString>("typedAccount");  // null: left as preset
    QTest::addColumn<QString>("typedPassword");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::newRow("confirmed at once") << QString() << QString() << "admin" << "";
    // Trimming removes the blanks on both sides: "  admin  " is returned as "admin".
    QTest::newRow("blanks around the account") << "  admin  " << "413627" << "admin" << "413627";
    // A password of blanks only trims down to an empty string.
    QTest::newRow("password of blanks only") << QString() << "    " << "admin" << "";
    QTest::newRow("empty account returned empty") << "" << "pw" << "" << "pw";
    QTest::newRow("inner blanks kept") << " my user " << " pass word " << "my user" << "pass word";
    QTest::newRow("non-ASCII") << "管理员" << "パスワード" << "管理员" << "パスワード";
}

void LoginDialogTest::okReturnsTrimmedTexts()
{
    QFETCH(QString, typedAccount);
    QFETCH(QString, typedPassword);
    CDlgLogin dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // isNull, not isEmpty, so that an empty string still leads to the field being retyped empty.
    if (!typedAccount.isNull())
        Retype(Child<QLineEdit>(dialog, "accountEdit"), typedAccount);
    if (!typedPassword.isNull())
        Retype(Child<QLineEdit>(dialog, "passwordEdit"), typedPassword);
    QTest::mouseClick(Child<QPushButton>(dialog, "okButton"), Qt::LeftButton);
    // After the OK click the dialog has closed with Accepted and is hidden.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
    QTEST(dialog.account(), "account");
    QTEST(dialog.password(), "password");
}

void LoginDialogTest::enterInAFieldConfirms()
{
    CDlgLogin dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto* password = Child<QLineEdit>(dialog, "passwordEdit");
    Retype(password, QStringLiteral(" 413627"));
    // Return in the password field confirms through the default button, and the leading blank of "
    // 413627" is trimmed away.
    QTest::keyClick(password, Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.account(), QStringLiteral("admin"));
    QCOMPARE(dialog.password(), QStringLiteral("413627"));
}

void LoginDialogTest::cancelLeavesBothEmpty_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel button") << "button";
    QTest::newRow("Esc") << "esc";
    QTest::newRow("close box") << "close";
}

// Each of the three ways out must give Rejected and leave both results empty, even though text was
// typed.
void LoginDialogTest::cancelLeavesBothEmpty()
{
    QFETCH(QString, how);
    CDlgLogin dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto* password = Child<QLineEdit>(dialog, "passwordEdit");
    Retype(Child<QLineEdit>(dialog, "accountEdit"), QStringLiteral("operator"));
    Retype(password, QStringLiteral("secret"));
    if (how == QLatin1String("button"))
        QTest::mouseClick(Child<QPushButton>(dialog, "cancelButton"), Qt::LeftButton);
    else if (how == QLatin1String("esc"))
        QTest::keyClick(password, Qt::Key_Escape);
    else
        dialog.close();
    // The typed "operator" and "secret" must not appear in the results after a refusal.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.account(), QString());
    QCOMPARE(dialog.password(), QString());
}

void LoginDialogTest::execReturnsAcceptedOnOk()
{
    CDlgLogin dialog;
    // exec runs its own event loop. The zero-delay timer fires inside that loop once the dialog is
    // running and clicks OK, so exec returns Accepted.
    QTimer::singleShot(0, &dialog, [&dialog] {
        QTest::mouseClick(Child<QPushButton>(dialog, "okButton"), Qt::LeftButton);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(dialog.account(), QStringLiteral("admin"));
}

void LoginDialogTest::secondDialogStartsAfresh()
{
    {
        // The inner scope destroys the first dialog before the second is built, so the second must
        // show the presets again rather than what was typed into the first.
        CDlgLogin first;
        first.show();
        Retype(Child<QLineEdit>(first, "accountEdit"), QStringLiteral("operator"));
        Retype(Child<QLineEdit>(first, "passwordEdit"), QStringLiteral("secret"));
        QTest::mouseClick(Child<QPushButton>(first, "okButton"), Qt::LeftButton);
        QCOMPARE(first.account(), QStringLiteral("operator"));
    }
    CDlgLogin second;
    QCOMPARE(Child<QLineEdit>(second, "accountEdit")->text(), QStringLiteral("admin"));
    QCOMPARE(Child<QLineEdit>(second, "passwordEdit")->text(), QString());
}

void LoginDialogTest::fieldsKeepWithinRecordBytes_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<QString>("kept");
    // ascii31 is 31 one-byte characters, the most a field keeps. Each U+7BA1 takes three bytes in
    // UTF-8.
    const QString ascii31(31, 'a');
    const QString cjk10(10, QChar(0x7BA1));  // 30 bytes
    for (const char* field : {"accountEdit", "passwordEdit"}) {
        QTest::addRow("%s: 31 bytes fit", field) << field << ascii31 << false << ascii31;
        // 'b' would be the 32nd byte and is refused, and so is 'c', leaving the 31 'a's.
        QTest::addRow("%s: the 32nd byte is refused", field) << field << ascii31 + "bc" << false << ascii31;
        // cjk10 is 30 bytes. 'é' takes two and would make 32, so it is refused, but 'a' makes 31
        // and is taken. Refusal is per character, and typing goes on after it.
        QTest::addRow("%s: a 2-byte character past 31 is refused", field)
            << field << cjk10 + QStringLiteral("éa") << false << cjk10 + "a";
        // Forty bytes at once are refused entirely, leaving the field empty rather than cut to 31.
        QTest::addRow("%s: a paste past 31 is refused whole", field)
            << field << QString(40, 'x') << true << QString();
        QTest::addRow("%s: a paste within 31 passes", field) << field << cjk10 << true << cjk10;
    }
}

void LoginDialogTest::fieldsKeepWithinRecordBytes()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(bool, pasted);
    CDlgLogin dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // The row's field name is turned into Latin-1 bytes for the object-name lookup.
    auto* edit = Child<QLineEdit>(dialog, field.toLatin1().constData());
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    if (pasted)
        edit->insert(typed);  // the path of a paste: one change, validated whole
    else
        Type(edit, typed);
    // The field must hold the kept text, and after OK the dialog's result must equal it too.
    QTEST(edit->text(), "kept");
    QTest::mouseClick(Child<QPushButton>(dialog, "okButton"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const QString got = field == QLatin1String("accountEdit") ? dialog.account() : dialog.password();
    QTEST(got, "kept");
    // Both fields are held to the size of the record's account field, counted in UTF-8 bytes.
    QVERIFY(got.toUtf8().size() < int(sizeof(DeviceRecord::szAccount)));
}

void LoginDialogTest::tooLongTextRefusesOk()
{
    CDlgLogin dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // Not by typing: set from outside, past the validator.
    Child<QLineEdit>(dialog, "passwordEdit")->setText(QString(32, 'p'));
    // 32 bytes set directly: OK is refused, the dialog stays open and password() stays empty.
    QTest::mouseClick(Child<QPushButton>(dialog, "okButton"), Qt::LeftButton);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.password(), QString());
    // Blanks that trimming removes do not count.
    Child<QLineEdit>(dialog, "passwordEdit")->setText(QStringLiteral("  ") + QString(31, 'p') + "  ");
    // Two blanks, 31 'p' and two blanks make 35 characters, but only 31 remain after trimming, so
    // OK is accepted.
    QTest::mouseClick(Child<QPushButton>(dialog, "okButton"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.password(), QString(31, 'p'));
}

void LoginDialogTest::accessibleNamesAndTabOrder()
{
    CDlgLogin dialog;
    // Pairs of control name and expected accessible name, listed in Tab order starting from the
    // control that first takes focus.
    const std::pair<const char*, const char*> order[] = {
        {"okButton", "OK"}, {"cancelButton", "Cancel"}, {"accountEdit", "Account:"}, {"passwordEdit", "Password:"}};
    for (const auto& [control, name] : order) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(Child<QWidget>(dialog, control));
        QVERIFY2(accessible != nullptr, control);
        QCOMPARE(accessible->text(QAccessible::Name), QLatin1String(name));
    }
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(QApplication::focusWidget()->objectName(), QLatin1String(order[0].first));
    // i runs from 1 to 4, and i % 4 maps the fourth Tab back to OK, so the chain closes after
    // exactly these four controls.
    for (size_t i = 1; i <= std::size(order); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QLatin1String(order[i % std::size(order)].first));
    }
}

QTEST_MAIN(LoginDialogTest)
#include "login_dialog_test.moc"
