// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps Enter and Esc from reaching a page's controls and its window: neither
// presses a button (the default one included) nor closes a window.
#pragma once

class QWidget;

namespace vistrel {

// Swallows key presses of Return, Enter (keypad) and Esc, whatever the
// modifiers, on `page` and on every widget inside it when called; call it
// once the page's controls exist. Popups the controls open later (a drop-down
// list) keep their own keys, so Esc still closes an open list.
void SwallowEnterAndEsc(QWidget* page);

}  // namespace vistrel
