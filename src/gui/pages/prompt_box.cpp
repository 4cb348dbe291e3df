// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/pages/prompt_box.h"

#include <QAbstractButton>

#include "gui/pages/catalogue_text.h"

namespace {

constexpr int TEXT_PROMPT = 16;  // "Prompt"
constexpr int TEXT_OK = 55;      // "OK"
constexpr int TEXT_CANCEL = 56;  // "Cancel"

}  // namespace

// Builds the box with the catalogue caption and the message decoded from UTF-8 with its explicit
// length. The caller owns the box and decides when to show it.
std::unique_ptr<QMessageBox> MakePromptBox(QWidget* parent, QMessageBox::Icon icon, std::string_view message,
                                           QMessageBox::StandardButtons buttons)
{
    auto box = std::make_unique<QMessageBox>(icon, vistrel::CatalogueText(TEXT_PROMPT),
                                             QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size())),
                                             buttons, parent);
    // button() returns null for a standard button not in buttons, so only the buttons asked for
    // get renamed. For example, Ok alone leaves no Cancel to rename.
    if (QAbstractButton* ok = box->button(QMessageBox::Ok))
        ok->setText(vistrel::CatalogueText(TEXT_OK));
    if (QAbstractButton* cancel = box->button(QMessageBox::Cancel))
        cancel->setText(vistrel::CatalogueText(TEXT_CANCEL));
    return box;
}
