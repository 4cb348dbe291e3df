// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/xp_button.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace {

// The platform's edge size, by which the frame's rectangle shrinks to the inner one.
constexpr int kEdge = 2;
constexpr int kShades = 64;
// The longest caption the button reads back (259 characters and the terminator).
constexpr int kCaptionChars = 259;

struct EdgePens {
    QColor left, right, top, bottom;
};

// Widths inside the border: left and right 3 pixels, top and bottom 2.
constexpr int kSideWidth = 3;
constexpr int kTopBottomWidth = 2;

const EdgePens kHoverPens = {QColor(250, 196, 88), QColor(251, 202, 106), QColor(252, 210, 121),
                             QColor(229, 151, 0)};
const EdgePens kFocusPens = {QColor(153, 198, 252), QColor(162, 189, 252), QColor(162, 201, 255),
                             QColor(162, 201, 255)};

QColor Shade(int i, bool hover, bool emphasis)
{
    int q3 = 255 - i / 3;
    int q4 = 255 - i / 4;
    int q5 = 255 - i / 5;
    int redGreen = hover ? q4 : q3;
    int blue = hover ? (emphasis ? q3 : q5) : (emphasis ? q4 : q5);
    return QColor(redGreen, redGreen, blue);
}

// A line of `width` pixels whose outer side lies on the line the platform
// would draw: on column x (or row y) and spreading towards the inside.
void FillColumns(QPainter& painter, int x, int width, int y0, int y1, const QColor& colour)
{
    if (y1 >= y0)
        painter.fillRect(QRect(x, y0, width, y1 - y0 + 1), colour);
}

void FillRows(QPainter& painter, int y, int height, int x0, int x1, const QColor& colour)
{
    if (x1 >= x0)
        painter.fillRect(QRect(x0, y, x1 - x0 + 1, height), colour);
}

// The platform's dotted focus rectangle: every other pixel of the rectangle's
// border inverted, in a checkerboard that starts on its top-left pixel.
void InvertDotted(QPainter& painter, int left, int top, int right, int bottom)
{
    auto dot = [&](int x, int y) {
        if ((x - left + y - top) % 2 == 0)
            painter.drawPoint(x, y);
    };
    painter.save();
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter.setPen(QPen(Qt::black, 1));
    for (int x = left; x <= right; ++x) {
        dot(x, top);
        if (bottom != top)
            dot(x, bottom);
    }
    for (int y = top + 1; y < bottom; ++y) {
        dot(left, y);
        if (right != left)
            dot(right, y);
    }
    painter.restore();
}

}  // namespace

CXPButton::CXPButton(QWidget* parent) : QPushButton(parent)
{
    setAttribute(Qt::WA_Hover);
}

CXPButton::CXPButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    setAttribute(Qt::WA_Hover);
}

CXPButton::~CXPButton() = default;

void CXPButton::enterEvent(QEnterEvent* event)
{
    QPushButton::enterEvent(event);
    if (!isEnabled())
        return;
    m_bTracking = true;
    m_bHover = true;
    update();
}

void CXPButton::leaveEvent(QEvent* event)
{
    QPushButton::leaveEvent(event);
    m_bHover = false;
    m_bTracking = false;
    update();
}

void CXPButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && !isEnabled() && (m_bHover || m_bTracking)) {
        m_bHover = false;
        m_bTracking = false;
        update();
    }
}

void CXPButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int width = this->width();
    const int height = this->height();
    const QString caption = text().left(kCaptionChars);

    // The frame and, inside it, the white of the platform's default brush.
    if (width >= 3 && height >= 3) {
        painter.fillRect(QRect(1, 1, width - 2, height - 2), Qt::white);
        FillRows(painter, 0, 1, 1, width - 2, Qt::black);
        FillRows(painter, height - 1, 1, 1, width - 2, Qt::black);
        FillColumns(painter, 0, 1, 1, height - 2, Qt::black);
        FillColumns(painter, width - 1, 1, 1, height - 2, Qt::black);
    } else {
        painter.fillRect(rect(), Qt::black);
    }

    m_bFocus = hasFocus();
    m_bEmphasis = m_bFocus || isDown() || isDefault();

    const QRect inner = rect().adjusted(kEdge, kEdge, -kEdge, -kEdge);
    DrawFace(painter, inner);
    if (m_bHover || m_bFocus)
        DrawHighlight(painter, inner);

    // Centred on the whole caption's extent, '&' included, as it is measured.
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(caption);
    const int textHeight = metrics.height();
    const int innerRight = inner.left() + inner.width();
    const int innerBottom = inner.top() + inner.height();
    int x = (inner.left() + innerRight) / 2 - textWidth / 2;
    int y = (inner.top() + innerBottom) / 2 - textHeight / 2;
    if (isDown()) {
        ++x;
        ++y;
    }
    // Not clipped to the box: a caption mixing scripts ("导出(&E)") takes the
    // fallback font's taller line and would lose its lower edge.
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic | Qt::TextDontClip;
    const QRect textBox(x, y, textWidth + 1, textHeight);
    painter.setFont(font());
    if (isEnabled()) {
        painter.setPen(Qt::black);
        painter.drawText(textBox, flags, caption);
    } else {
        painter.setPen(palette().color(QPalette::Disabled, QPalette::Light));
        painter.drawText(textBox.translated(1, 1), flags, caption);
        painter.setPen(palette().color(QPalette::Disabled, QPalette::Dark));
        painter.drawText(textBox, flags, caption);
    }
}

void CXPButton::DrawFace(QPainter& painter, const QRect& inner)
{
    const int w = inner.width();
    const int h = inner.height();
    if (h <= 0)
        return;
    QColor shades[kShades];
    for (int i = 0; i < kShades; ++i)
        shades[i] = Shade(i, m_bHover, m_bEmphasis);
    // Rows up to h + 2 and columns up to w + 2 in button coordinates: with
    // the 2-pixel edge, the inner rectangle and its last row.
    for (int y = inner.top(); y <= h + 2; ++y) {
        int shade = std::min(63 * y / h, kShades - 1);
        FillRows(painter, y, 1, inner.left(), w + 1, shades[shade]);
    }
}

void CXPButton::DrawHighlight(QPainter& painter, const QRect& inner)
{
    const bool focusPens = m_bFocus && !m_bHover;
    const EdgePens& pens = focusPens ? kFocusPens : kHoverPens;
    const int left = inner.left();
    const int top = inner.top();
    const int right = inner.left() + inner.width();    // exclusive
    const int bottom = inner.top() + inner.height();   // exclusive

    // The platform's lines, end points excluded: left (L, B-1) up to
    // (L, T+1); right (Rt-1, B-1) up to (Rt-1, T); top (L-1, T) to (Rt-1, T);
    // bottom (L, B) to (Rt-1, B). Each spreads inwards by its pen's width.
    FillColumns(painter, left, kSideWidth, top + 2, bottom - 1, pens.left);
    FillColumns(painter, right - kSideWidth, kSideWidth, top + 1, bottom - 1, pens.right);
    FillRows(painter, top, kTopBottomWidth, left - 1, right - 2, pens.top);
    FillRows(painter, bottom - kTopBottomWidth + 1, kTopBottomWidth, left, right - 2, pens.bottom);

    if (focusPens && inner.width() > 0 && inner.height() > 0)
        InvertDotted(painter, left, top, right - 1, bottom - 1);
}
