// SPDX-License-Identifier: GPL-3.0-or-later
// Spin arrows standing beside a field without being attached to it: they only
// report a step up or down, and the owner changes its field.
#pragma once

#include <QWidget>

class QToolButton;

namespace vistrel {

// Two stacked arrow buttons (up on top), repeating while held. The control
// keeps no value or range of its own: every click of an arrow, and every Up
// or Down key while the control has the focus, emits stepped(+1 or -1).
// It takes the focus by Tab or by a click; its accessible name is set with
// setAccessibleName, the arrows' names (read by assistive tools) with
// setArrowNames.
class UpDownControl : public QWidget {
    Q_OBJECT

public:
    explicit UpDownControl(QWidget* parent = nullptr);

    void setArrowNames(const QString& up, const QString& down);

    QToolButton* upArrow() const { return m_up; }
    QToolButton* downArrow() const { return m_down; }

    QSize sizeHint() const override;

signals:
    // +1 for the up arrow, -1 for the down arrow.
    void stepped(int delta);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QToolButton* m_up;
    QToolButton* m_down;
};

}  // namespace vistrel
