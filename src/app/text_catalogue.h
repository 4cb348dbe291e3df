// SPDX-License-Identifier: GPL-3.0-or-later
// Every user-visible text of the program, looked up by index in the current
// interface language, and the two message boxes that show them.
#pragma once

#include <string_view>

// Index 0..TEXT_COUNT-1 (resource identifier index + 101); empty outside that range.
std::string_view text(int index);

// The same lookup in a given language, whatever the current one is.
std::string_view TextIn(int nLanguage, int index);

enum class PromptIcon {
    Information,
    Warning,
};

// The program's message boxes. The windows implement them; the core asks for
// them through this interface, on the interface thread.
class IPrompt {
public:
    // A modal box with the text, caption text 117 "Prompt", the icon and OK.
    virtual void ShowPrompt(std::string_view message, PromptIcon icon = PromptIcon::Information) = 0;
    // The same with the question icon, OK and Cancel; true for OK.
    virtual bool AskConfirm(std::string_view message) = 0;

protected:
    ~IPrompt() = default;
};
