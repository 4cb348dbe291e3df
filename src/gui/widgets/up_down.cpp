// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/up_down.h"

#include <QKeyEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QToolButton>

namespace vistrel {

namespace {

// Builds one arrow as a child of the control, which Qt then owns; auto-repeat keeps emitting
// clicked while the arrow is held, so each repeat is one more step.
QToolButton* MakeArrow(QWidget* parent, Qt::ArrowType arrow)
{
    auto* button = new QToolButton(parent);
    button->setArrowType(arrow);
    button->setAutoRepeat(true);
    // The control as a whole takes the focus; the arrows are for the pointer
    // and for assistive tools' press action.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

UpDownControl::UpDownControl(QWidget* parent)
    : QWidget(parent), m_up(MakeArrow(this, Qt::UpArrow)), m_down(MakeArrow(this, Qt::DownArrow))
{
    // StrongFocus lets Tab or a click give the control the focus, which keyPressEvent needs in
    // order to see Up and Down.
    setFocusPolicy(Qt::StrongFocus);
    connect(m_up, &QToolButton::clicked, this, [this] { emit stepped(+1); });
    connect(m_down, &QToolButton::clicked, this, [this] { emit stepped(-1); });
}

void UpDownControl::setArrowNames(const QString& up, const QString& down)
{
    m_up->setAccessibleName(up);
    m_down->setAccessibleName(down);
}

QSize UpDownControl::sizeHint() const
{
    return QSize(16, 22);
}

void UpDownControl::keyPressEvent(QKeyEvent* event)
{
    // Only bare or keypad arrows step; with any other modifier, such as Shift+Up, the key goes to
    // QWidget's handler, which passes it on to the parent.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Up) {
            emit stepped(+1);
            return;
        }
        if (event->key() == Qt::Key_Down) {
            emit stepped(-1);
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void UpDownControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A one-pixel margin around the arrows holds the focus frame.
    const QRect inside = rect().adjusted(1, 1, -1, -1);
    // Integer halving gives any odd pixel to the down arrow: at the 16 x 22 hint the inside is 20
    // high, split 10 and 10; at 23 high it is 21, split 10 and 11.
    const int upHeight = inside.height() / 2;
    m_up->setGeometry(inside.left(), inside.top(), inside.width(), upHeight);
    m_down->setGeometry(inside.left(), inside.top() + upHeight, inside.width(), inside.height() - upHeight);
}

void UpDownControl::paintEvent(QPaintEvent*)
{
    // The arrows paint themselves, and the control draws only the focus frame in its margin, so
    // without the focus there is nothing to paint.
    if (!hasFocus())
        return;
    QStylePainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = rect();
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}

}  // namespace vistrel
