// SPDX-License-Identifier: GPL-3.0-or-later
// Converts dialog-template units to pixels from the dialog font's metrics,
// the way the dialog framework lays out its templates, so every window keeps
// its template's proportions at any font size and DPI.
#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>

class QFontMetrics;

namespace vistrel {

// a * b / c rounded to the nearest integer, halves away from zero, computed in
// 64 bits; -1 when c is 0 or the result leaves the int range (the platform's
// MulDiv, whose rounding the layout inherits).
int MulDiv(int a, int b, int c);

// The font the templates name as "MS Shell Dlg" at the given size in points.
// That face does not exist here. Liberation Sans stands in where installed:
// its metrics are those the templates were laid out for (base units 6 x 12
// at 8 points, 7 x 14 at 9), so pages drawn at 8 points fit the 9-point main
// window's tab as they should. Elsewhere the desktop's default interface
// font (QApplication::font()) at that size; glyphs it lacks (Chinese,
// Japanese) come from the fallback fonts either way.
QFont DialogFont(int pointSize);

class DialogUnits {
public:
    // Base units measured from the font: the average width of the 52 Latin
    // letters, (width of "A..Za..z" / 26 + 1) / 2, and the font's height.
    explicit DialogUnits(const QFont& font);
    explicit DialogUnits(const QFontMetrics& metrics);

    // Base units from a measured width of the 52 letters and a font height,
    // for callers (and tests) that already have the metrics.
    static DialogUnits FromMetrics(int lettersWidth, int fontHeight);

    int BaseX() const { return m_nBaseX; }
    int BaseY() const { return m_nBaseY; }

    // Horizontal values: MulDiv(units, baseX, 4); vertical: MulDiv(units, baseY, 8).
    int ToPixelsX(int units) const;
    int ToPixelsY(int units) const;

    QPoint ToPixels(const QPoint& units) const;
    QSize ToPixels(const QSize& units) const;

    // A template rectangle (x, y, width, height in dialog units). Each of the
    // four values is converted on its own, as the dialog framework creates a
    // template's controls; a right edge is therefore not always x + width.
    QRect ToPixels(const QRect& units) const;

private:
    DialogUnits(int baseX, int baseY) : m_nBaseX(baseX), m_nBaseY(baseY) {}

    int m_nBaseX;
    int m_nBaseY;
};

}  // namespace vistrel
