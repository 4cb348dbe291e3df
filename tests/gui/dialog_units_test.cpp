// SPDX-License-Identifier: GPL-3.0-or-later
// Template geometry: base units from font metrics and the rounding of each
// conversion, on injected metrics so no installed font changes the figures.
#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QTest>

#include <climits>

#include "gui/widgets/dialog_units.h"

using vistrel::DialogUnits;
using vistrel::MulDiv;

class DialogUnitsTest : public QObject {
    Q_OBJECT

private slots:
    void mulDivRounds_data();
    void mulDivRounds();
    void baseUnits_data();
    void baseUnits();
    void conversions_data();
    void conversions();
    void templateRectConvertsEachValueAlone();
    void measuresTheFontItIsGiven();
    void dialogFontHasTheMetricsTheLayoutsNeed();
};

void DialogUnitsTest::mulDivRounds_data()
{
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("c");
    QTest::addColumn<int>("expected");
    QTest::newRow("exact") << 8 << 6 << 4 << 12;
    QTest::newRow("quarter down") << 1 << 5 << 4 << 1;
    QTest::newRow("half up") << 3 << 6 << 4 << 5;
    QTest::newRow("three quarters up") << 3 << 5 << 4 << 4;
    QTest::newRow("negative half away from zero") << -3 << 6 << 4 << -5;
    QTest::newRow("negative quarter toward zero") << -1 << 5 << 4 << -1;
    QTest::newRow("negative divisor") << 3 << 6 << -4 << -5;
    QTest::newRow("both negative") << -3 << -6 << 4 << 5;
    QTest::newRow("zero divisor") << 3 << 6 << 0 << -1;
    QTest::newRow("no 32-bit overflow inside") << INT_MAX << 4 << 8 << INT_MAX / 2 + 1;
    QTest::newRow("result out of range") << INT_MAX << 4 << 2 << -1;
}

void DialogUnitsTest::mulDivRounds()
{
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, c);
    QFETCH(int, expected);
    QCOMPARE(MulDiv(a, b, c), expected);
}

void DialogUnitsTest::baseUnits_data()
{
    QTest::addColumn<int>("lettersWidth");
    QTest::addColumn<int>("fontHeight");
    QTest::addColumn<int>("baseX");
    QTest::addColumn<int>("baseY");
    // The average is truncated, then (avg + 1) / 2 truncates again.
    QTest::newRow("average 10") << 260 << 13 << 5 << 13;
    QTest::newRow("average 10, fraction dropped") << 285 << 13 << 5 << 13;
    QTest::newRow("average 11 rounds up") << 286 << 14 << 6 << 14;
    QTest::newRow("average 13") << 338 << 16 << 7 << 16;
    QTest::newRow("average 14") << 364 << 17 << 7 << 17;
}

void DialogUnitsTest::baseUnits()
{
    QFETCH(int, lettersWidth);
    QFETCH(int, fontHeight);
    DialogUnits units = DialogUnits::FromMetrics(lettersWidth, fontHeight);
    QTEST(units.BaseX(), "baseX");
    QTEST(units.BaseY(), "baseY");
}

void DialogUnitsTest::conversions_data()
{
    QTest::addColumn<int>("lettersWidth");
    QTest::addColumn<int>("fontHeight");
    QTest::addColumn<int>("unitsX");
    QTest::addColumn<int>("unitsY");
    QTest::addColumn<int>("pixelsX");
    QTest::addColumn<int>("pixelsY");
    // Base (6, 13): a classic 8-point dialog font at 96 DPI.
    QTest::newRow("6x13 zero") << 286 << 13 << 0 << 0 << 0 << 0;
    QTest::newRow("6x13 template width 419, height 274") << 286 << 13 << 419 << 274 << 629 << 445;
    QTest::newRow("6x13 button 50x14") << 286 << 13 << 50 << 14 << 75 << 23;
    QTest::newRow("6x13 label height 8") << 286 << 13 << 7 << 8 << 11 << 13;
    QTest::newRow("6x13 halves round up") << 286 << 13 << 1 << 4 << 2 << 7;
    // Base (7, 16): a larger font; every value grows with it.
    QTest::newRow("7x16 template width 419, height 274") << 338 << 16 << 419 << 274 << 733 << 548;
    QTest::newRow("7x16 button 50x14") << 338 << 16 << 50 << 14 << 88 << 28;
    QTest::newRow("7x16 odd units") << 338 << 16 << 3 << 3 << 5 << 6;
    QTest::newRow("negative position") << 286 << 13 << -3 << -4 << -5 << -7;
}

void DialogUnitsTest::conversions()
{
    QFETCH(int, lettersWidth);
    QFETCH(int, fontHeight);
    QFETCH(int, unitsX);
    QFETCH(int, unitsY);
    DialogUnits units = DialogUnits::FromMetrics(lettersWidth, fontHeight);
    QTEST(units.ToPixelsX(unitsX), "pixelsX");
    QTEST(units.ToPixelsY(unitsY), "pixelsY");
    QFETCH(int, pixelsX);
    QFETCH(int, pixelsY);
    QCOMPARE(units.ToPixels(QPoint(unitsX, unitsY)), QPoint(pixelsX, pixelsY));
    QCOMPARE(units.ToPixels(QSize(unitsX, unitsY)), QSize(pixelsX, pixelsY));
}

void DialogUnitsTest::templateRectConvertsEachValueAlone()
{
    DialogUnits units = DialogUnits::FromMetrics(286, 13);
    // The adapter box (75, 13, 106, 107): x 112.5 -> 113, y 21.125 -> 21,
    // width 159, height 173.875 -> 174.
    QCOMPARE(units.ToPixels(QRect(75, 13, 106, 107)), QRect(113, 21, 159, 174));
    // x 1.5 -> 2 and width 1.5 -> 2: the right edge is 3, not round(3 * 1.5) - 1 = 4.
    QCOMPARE(units.ToPixels(QRect(1, 0, 1, 1)), QRect(2, 0, 2, 2));
}

void DialogUnitsTest::measuresTheFontItIsGiven()
{
    for (int points : {8, 9, 14}) {
        QFont font = vistrel::DialogFont(points);
        QFontMetrics metrics(font);
        int width = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
        DialogUnits measured(font);
        QCOMPARE(measured.BaseX(), (width / 26 + 1) / 2);
        QCOMPARE(measured.BaseY(), metrics.height());
        QVERIFY(measured.BaseX() > 0);
    }
    // A bigger font gives bigger base units.
    DialogUnits small(vistrel::DialogFont(8));
    DialogUnits big(vistrel::DialogFont(20));
    QVERIFY(big.BaseX() > small.BaseX());
    QVERIFY(big.BaseY() > small.BaseY());
}

// Pages are laid out at 8 points inside the 9-point main window's tab: they
// fit only when the 8-point base units are narrower, as with the templates'
// own font. Liberation Sans has those metrics; without it, the desktop's font.
void DialogUnitsTest::dialogFontHasTheMetricsTheLayoutsNeed()
{
    QFont font = vistrel::DialogFont(9);
    QCOMPARE(font.pointSize(), 9);
    if (!QFontDatabase::hasFamily(QStringLiteral("Liberation Sans"))) {
        QCOMPARE(font.family(), QApplication::font().family());
        return;
    }
    QCOMPARE(font.family(), QStringLiteral("Liberation Sans"));
    QCOMPARE(DialogUnits(vistrel::DialogFont(8)).BaseX(), 6);
    QCOMPARE(DialogUnits(vistrel::DialogFont(9)).BaseX(), 7);
}

QTEST_MAIN(DialogUnitsTest)
#include "dialog_units_test.moc"
