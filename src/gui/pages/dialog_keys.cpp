// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/pages/dialog_keys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QWidget>

namespace vistrel {

namespace {

class EnterEscFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
            return QObject::eventFilter(watched, event);
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape)
            return QObject::eventFilter(watched, event);
        // Accepting the override keeps a window's shortcut on the key from
        // firing; the key press that follows is then dropped here.
        event->accept();
        return true;
    }
};

}  // namespace

void SwallowEnterAndEsc(QWidget* page)
{
    auto* filter = new EnterEscFilter(page);
    page->installEventFilter(filter);
    for (QWidget* child : page->findChildren<QWidget*>())
        child->installEventFilter(filter);
}

}  // namespace vistrel
