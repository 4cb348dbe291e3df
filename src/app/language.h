// SPDX-License-Identifier: GPL-3.0-or-later
// The interface language: chosen from the user's locale at start-up and
// switchable for the rest of the run; never stored.
#pragma once

#include <atomic>
#include <string>

constexpr int LANGUAGE_ENGLISH = 0;
constexpr int LANGUAGE_CHINESE = 1;   // Simplified Chinese
constexpr int LANGUAGE_JAPANESE = 2;

// The current language index; every text lookup reads it.
extern std::atomic<int> g_nLanguage;

// Stores the index; any value but 1 and 2 means English.
void SetLanguage(int nLanguage);

// The language identifier of an index: 1033 English, 2052 Simplified Chinese, 1041 Japanese.
int LanguageId(int nLanguage);

// The combo box text of an index: "English", "简体中文", "日本語".
const char* LanguageName(int nLanguage);

// The index for a POSIX locale name such as "zh_CN.UTF-8", "ja_JP" or "de_DE":
// Simplified Chinese (zh_CN, zh_SG, zh_Hans) 1, Japanese 2, anything else 0.
int LanguageFromLocale(const std::string& locale);

// The user's interface language from LC_ALL, LC_MESSAGES and LANG, the first
// one set (and not empty) winning, as the C library does.
int UserInterfaceLanguage();
