// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/dialog_units.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QString>

#include <climits>
#include <cstdint>

namespace vistrel {

namespace {

// The 52 letters measured together; their total advance, halved per letter pair, gives the
// horizontal base unit.
const char* const kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

}  // namespace

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    // Two ints multiplied in 64 bits never overflow, so only the final result needs a range check.
    int64_t product = int64_t{a} * b;
    int64_t divisor = c;
    // A negative divisor is moved onto the product, so the rounding below sees a positive divisor
    // and the quotient's true sign.
    if (divisor < 0) {
        product = -product;
        divisor = -divisor;
    }
    // Round half away from zero: push the product away from zero by half the
    // divisor before the truncating division.
    int64_t result = product >= 0 ? (product + divisor / 2) / divisor : (product - divisor / 2) / divisor;
    // The lower bound is -INT_MAX, so a result of INT_MIN also gives -1.
    if (result > INT_MAX || result < -INT_MAX)
        return -1;
    return static_cast<int>(result);
}

QFont DialogFont(int pointSize)
{
    QFont font = QApplication::font();
    if (QFontDatabase::hasFamily(QStringLiteral("Liberation Sans")))
        font.setFamily(QStringLiteral("Liberation Sans"));
    font.setPointSize(pointSize);
    return font;
}

DialogUnits::DialogUnits(const QFont& font) : DialogUnits(QFontMetrics(font)) {}

DialogUnits::DialogUnits(const QFontMetrics& metrics)
    : DialogUnits(FromMetrics(metrics.horizontalAdvance(QString::fromLatin1(kLetters)), metrics.height()))
{
}

DialogUnits DialogUnits::FromMetrics(int lettersWidth, int fontHeight)
{
    // A 52-letter width of 312 pixels gives 312 / 26 = 12, then (12 + 1) / 2 = 6 as base X.
    return DialogUnits((lettersWidth / 26 + 1) / 2, fontHeight);
}

int DialogUnits::ToPixelsX(int units) const
{
    // Four horizontal units per base unit: 10 units at base X 6 give MulDiv(10, 6, 4) = 15 pixels.
    return MulDiv(units, m_nBaseX, 4);
}

int DialogUnits::ToPixelsY(int units) const
{
    // Eight vertical units per base unit: 230 units at base Y 12 give 345 pixels.
    return MulDiv(units, m_nBaseY, 8);
}

QPoint DialogUnits::ToPixels(const QPoint& units) const
{
    return QPoint(ToPixelsX(units.x()), ToPixelsY(units.y()));
}

QSize DialogUnits::ToPixels(const QSize& units) const
{
    return QSize(ToPixelsX(units.width()), ToPixelsY(units.height()));
}

QRect DialogUnits::ToPixels(const QRect& units) const
{
    // Size is converted apart from position, so rounding can make x plus width differ from a
    // converted right edge.
    return QRect(ToPixels(units.topLeft()), ToPixels(units.size()));
}

}  // namespace vistrel
