// SPDX-License-Identifier: GPL-3.0-or-later
// The program's message box: the catalogue's caption "Prompt" and its own
// texts on the OK and Cancel buttons, so every box speaks the interface language.
#pragma once

#include <QMessageBox>

#include <memory>
#include <string_view>

// Not yet shown; parent may be null (a box without owner window).
std::unique_ptr<QMessageBox> MakePromptBox(QWidget* parent, QMessageBox::Icon icon, std::string_view message,
                                           QMessageBox::StandardButtons buttons);
