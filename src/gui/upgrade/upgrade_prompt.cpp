// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/upgrade/upgrade_prompt.h"

#include "gui/pages/prompt_box.h"

void UpgradeMessageBox::ShowPrompt(std::string_view message, PromptIcon icon)
{
    // Any icon but Warning shows as Information; exec() blocks on the interface thread until the
    // box is closed.
    MakePromptBox(nullptr, icon == PromptIcon::Warning ? QMessageBox::Warning : QMessageBox::Information, message,
                  QMessageBox::Ok)
        ->exec();
}

bool UpgradeMessageBox::AskConfirm(std::string_view message)
{
    // True only when the Ok button closes the box; any other result, Cancel included, gives false.
    return MakePromptBox(nullptr, QMessageBox::Question, message, QMessageBox::Ok | QMessageBox::Cancel)->exec() ==
           QMessageBox::Ok;
}

std::shared_ptr<IPrompt> PromptOrMessageBox(std::shared_ptr<IPrompt> prompt)
{
    // A null prompt gets a new message-box prompt on each call.
    return prompt ? std::move(prompt) : std::make_shared<UpgradeMessageBox>();
}
