// SPDX-License-Identifier: GPL-3.0-or-later
// The window's messages and questions, recorded instead of shown; each
// question is answered with `confirm`.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "gui/app/window_services.h"

class RecordingPrompt final : public IPrompt {
public:
    void ShowPrompt(std::string_view message, PromptIcon) override { shown.emplace_back(message); }
    bool AskConfirm(std::string_view message) override
    {
        asked.emplace_back(message);
        return confirm;
    }

    std::vector<std::string> shown;
    std::vector<std::string> asked;
    bool confirm = true;
};
