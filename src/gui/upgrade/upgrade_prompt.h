// SPDX-License-Identifier: GPL-3.0-or-later
// Desktop message boxes for the upgrade windows: the catalogue's caption
// "Prompt", no owner window, shown on the interface thread.
#pragma once

#include <memory>

#include "app/text_catalogue.h"

class UpgradeMessageBox final : public IPrompt {
public:
    void ShowPrompt(std::string_view message, PromptIcon icon = PromptIcon::Information) override;
    bool AskConfirm(std::string_view message) override;
};

// The given prompt, or desktop message boxes for null.
std::shared_ptr<IPrompt> PromptOrMessageBox(std::shared_ptr<IPrompt> prompt);
