// SPDX-License-Identifier: GPL-3.0-or-later
// The spin arrows: clicks, held arrows and keys report steps; the arrows are
// stacked and named for assistive tools.
#include <QAccessible>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "gui/widgets/up_down.h"

using vistrel::UpDownControl;

class UpDownTest : public QObject {
    Q_OBJECT

private slots:
    // Each row names one way of stepping and the delta the stepped signal must carry: +1 for up,
    // -1 for down.
    void steps_data();
    void steps();
    void heldArrowRepeats();
    void arrowsStackedAndNamed();
};

void UpDownTest::steps_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("delta");
    QTest::newRow("up arrow clicked") << "click up" << 1;
    QTest::newRow("down arrow clicked") << "click down" << -1;
    QTest::newRow("Up key") << "key up" << 1;
    QTest::newRow("Down key") << "key down" << -1;
}

void UpDownTest::steps()
{
    QFETCH(QString, action);
    UpDownControl control;
    // A fixed size gives both arrows real geometry. Mouse clicks, which land at a widget's centre
    // by default, then hit them without the control being shown.
    control.resize(16, 22);
    // The spy records every stepped emission, with the delta as its first argument.
    QSignalSpy spy(&control, &UpDownControl::stepped);
    if (action == QLatin1String("click up"))
        QTest::mouseClick(control.upArrow(), Qt::LeftButton);
    else if (action == QLatin1String("click down"))
        QTest::mouseClick(control.downArrow(), Qt::LeftButton);
    else
        QTest::keyClick(&control, action == QLatin1String("key up") ? Qt::Key_Up : Qt::Key_Down);
    // Exactly one emission per action: a single click or key press must not step twice.
    QCOMPARE(spy.count(), 1);
    // QTEST compares the first signal argument with the row's column named delta.
    QTEST(spy.at(0).at(0).toInt(), "delta");
}

void UpDownTest::heldArrowRepeats()
{
    UpDownControl control;
    control.resize(16, 22);
    QSignalSpy spy(&control, &UpDownControl::stepped);
    // The button is pressed and not released, so auto-repeat must produce at least three steps
    // within 3000 ms. A single step would fail the wait.
    QTest::mousePress(control.upArrow(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(spy.count() >= 3, 3000);
    // Releasing stops the repeat. Every recorded step, however many there were, must be +1.
    QTest::mouseRelease(control.upArrow(), Qt::LeftButton);
    for (const QList<QVariant>& step : spy)
        QCOMPARE(step.at(0).toInt(), 1);
}

void UpDownTest::arrowsStackedAndNamed()
{
    UpDownControl control;
    control.resize(16, 22);
    control.show();
    QVERIFY(QTest::qWaitForWindowExposed(&control));
    // The arrows are stacked: the up arrow's bottom row lies strictly above the down arrow's top
    // row.
    QVERIFY(control.upArrow()->geometry().bottom() < control.downArrow()->geometry().top());
    // The control itself takes Tab focus while its arrows take none. Keyboard users reach one stop
    // and step it with the arrow keys.
    QVERIFY(control.focusPolicy() & Qt::TabFocus);
    QCOMPARE(control.upArrow()->focusPolicy(), Qt::NoFocus);

    control.setAccessibleName(QStringLiteral("HTTP Port:"));
    control.setArrowNames(QStringLiteral("More"), QStringLiteral("Less"));
    // The control's accessible interface reports the name set above and has exactly two children,
    // the arrows.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&control);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("HTTP Port:"));
    QCOMPARE(accessible->childCount(), 2);
    QAccessibleInterface* up = QAccessible::queryAccessibleInterface(control.upArrow());
    QCOMPARE(up->text(QAccessible::Name), QStringLiteral("More"));
    // Either button role is accepted for the arrow.
    QVERIFY(up->role() == QAccessible::Button || up->role() == QAccessible::PushButton);
    // An assistive tool's press action steps like a click.
    QSignalSpy spy(&control, &UpDownControl::stepped);
    QAccessibleActionInterface* actions = up->actionInterface();
    QVERIFY(actions);
    actions->doAction(QAccessibleActionInterface::pressAction());
    // One press action gives exactly one step, of +1.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 1);
}

QTEST_MAIN(UpDownTest)
#include "up_down_test.moc"
