// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/upgrade/upgrade_prompt.h"

#include <QMessageBox>

#include "gui/pages/catalogue_text.h"

namespace {

constexpr int TEXT_PROMPT = 16;  // "Prompt"

QString FromText(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void UpgradeMessageBox::ShowPrompt(std::string_view message, PromptIcon icon)
{
    QMessageBox box(icon == PromptIcon::Warning ? QMessageBox::Warning : QMessageBox::Information,
                    vistrel::CatalogueText(TEXT_PROMPT), FromText(message), QMessageBox::Ok);
    box.exec();
}

bool UpgradeMessageBox::AskConfirm(std::string_view message)
{
    QMessageBox box(QMessageBox::Question, vistrel::CatalogueText(TEXT_PROMPT), FromText(message),
                    QMessageBox::Ok | QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

std::shared_ptr<IPrompt> PromptOrMessageBox(std::shared_ptr<IPrompt> prompt)
{
    return prompt ? std::move(prompt) : std::make_shared<UpgradeMessageBox>();
}
