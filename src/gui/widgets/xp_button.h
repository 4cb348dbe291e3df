// SPDX-License-Identifier: GPL-3.0-or-later
// The program's push button: a rounded black frame, a pale vertical gradient,
// an orange inner border under the pointer, a blue one with a dotted focus
// rectangle under the keyboard focus, a caption that shifts while pressed.
#pragma once

#include <QPushButton>

class QPainter;

// Drawn on the button's own pixels with fixed colours, whatever the desktop's
// style, so every window keeps the same look; everything but the drawing is
// the plain push button's (clicks, keys, default button, accessible name:
// the caption without its '&').
//
// Geometry, for a button W x H pixels: the frame covers the outer ring with
// its four corner pixels left out (a 5 x 5 corner ellipse leaves out only the
// corner pixel itself) and the ring inside it is white; the inner rectangle is
// the button less an edge of 2 pixels on each side; the gradient fills rows 2
// to H - 2 and columns 2 to W - 3, each row with shade floor(63 * y / h),
// y counted from the top of the button and h the inner height.
//
// Choices where the drawing rules leave a gap:
// - The last rows whose shade index would pass 63 (rows h + 1 and h + 2 of
//   buttons with an inner height up to 126) take shade 63, the palest tint:
//   the gradient simply ends on its last colour.
// - A button with an inner height of 0 or less (4 pixels high or less) gets
//   no gradient at all; its inside stays white.
// - Text is black and the inside white whatever the palette, because the face
//   is always pale; the disabled caption is embossed with the palette's light
//   colour, one pixel down and right, under the palette's dark colour.
// - A button that becomes disabled drops its hover look at once: a disabled
//   button gets no pointer events, so it could not lose the look otherwise.
class CXPButton : public QPushButton {
    Q_OBJECT

public:
    explicit CXPButton(QWidget* parent = nullptr);
    explicit CXPButton(const QString& text, QWidget* parent = nullptr);
    ~CXPButton() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

    // The gradient face over the inner rectangle (QRect: right() and bottom()
    // are the last pixel inside, one less than the exclusive edges).
    virtual void DrawFace(QPainter& painter, const QRect& inner);
    // The hover or focus border inside the inner rectangle, and the focus
    // rectangle when the focus border is drawn.
    virtual void DrawHighlight(QPainter& painter, const QRect& inner);

    // The pointer's stay on the button is being followed (enter seen, no leave yet).
    bool m_bTracking = false;
    // The pointer rests on the button.
    bool m_bHover = false;
    // The button had the keyboard focus when it was last drawn.
    bool m_bFocus = false;
    // The button had the focus, was held down or was the default button when
    // it was last drawn.
    bool m_bEmphasis = false;
};
